#pragma once

#include <string>
#include <sys/types.h>

namespace test_support {

// A virtual X server (Xvfb) of the test's own, on a display number the
// server picks itself, that lives as long as this object.
class VirtualXServer {
public:
    VirtualXServer();
    ~VirtualXServer();
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    // The display name, such as ":3", for DISPLAY.
    const std::string& name() const { return m_name; }

    // Ends the server at once (SIGKILL), as a crash or a lost session
    // would: its clients' connections break.
    void stop();

private:
    pid_t m_pid = -1;
    std::string m_name;
};

}  // namespace test_support
