/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * returns only once the server has reported that number. Both ways of ending the server signal the
 * child and then reap it, so no zombie stays behind.
 */
#include "tests/support/virtual_x_server.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

VirtualXServer::VirtualXServer() {
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_pid = fork();
    if (m_pid == 0) {
        close(ready[0]);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // The pipe was made without close-on-exec, so this descriptor number stays valid in the
        // new program.
        std::string fd = std::to_string(ready[1]);
        // -displayfd: the server picks a free display number and writes
        // it there once it accepts clients. -br: a black desktop.
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-br",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, the read below gets end of file if the child exits, instead
    // of waiting for the deadline.
    close(ready[1]);
    std::string number;
    auto deadline = Clock::now() + 20s;
    // The number may come in pieces, so only the newline marks it complete: "3\n" gives the name
    // ":3".
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd request{ready[0], POLLIN, 0};
        if (poll(&request, 1, 100) > 0) {
            char buffer[16];
            ssize_t count = read(ready[0], buffer, sizeof buffer);
            if (count <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(count));
        }
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start");
    }
    m_name = ":" + number.substr(0, number.find('\n'));
}

VirtualXServer::~VirtualXServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

void VirtualXServer::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Keeps the destructor from signalling a process id that has been reaped and may since
        // belong to another process.
        m_pid = -1;
    }
}

}  // namespace test_support
