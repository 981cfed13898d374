#pragma once

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/host/random_source.h"

namespace test_support {

// A console backend for tests: typed lines come from a list, and it records
// what the console asked of it. The screen model is all there is to see.
class ScriptedConsoleBackend final : public platform::ConsoleBackend {
public:
    struct Record {
        int presents = 0;
        int key_waits = 0;
        int finishes = 0;
        // The screen as it stood at each line read, at each question, at each
        // key wait, and at the end.
        std::vector<platform::ConsoleModel> screens_at_reads;
        std::vector<platform::ConsoleModel> screens_at_questions;
        std::vector<platform::ConsoleModel> screens_at_key_waits;
        std::optional<platform::ConsoleModel> screen_at_finish;
    };

    ScriptedConsoleBackend(std::vector<std::string> lines, Record& record, bool interactive = false)
        : m_lines(lines.begin(), lines.end()), m_record(record), m_interactive(interactive) {}

    // Questions can be put from now on, and are answered with `answers` in
    // order (each what a key or a line gave, or nothing: the input ended),
    // then with the input's end.
    void answer_questions(std::vector<std::optional<std::string>> answers) {
        m_can_ask = true;
        m_answers.assign(answers.begin(), answers.end());
    }

    void present(const platform::ConsoleModel&) override { ++m_record.presents; }
    std::optional<std::string> read_line(const platform::ConsoleModel& screen) override {
        m_record.screens_at_reads.push_back(screen);
        if (m_lines.empty()) {
            return std::nullopt;
        }
        std::string line = m_lines.front();
        m_lines.pop_front();
        return line;
    }
    bool is_interactive() const override { return m_interactive; }
    bool can_ask() const override { return m_can_ask; }
    std::optional<std::string> read_answer(const platform::ConsoleModel& screen) override {
        m_record.screens_at_questions.push_back(screen);
        if (m_answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void flush_and_wait_key(const platform::ConsoleModel& screen) override {
        present(screen);
        ++m_record.key_waits;
        m_record.screens_at_key_waits.push_back(screen);
    }
    void finish(const platform::ConsoleModel& screen) override {
        ++m_record.finishes;
        m_record.screen_at_finish = screen;
    }

private:
    std::deque<std::string> m_lines;
    std::deque<std::optional<std::string>> m_answers;
    Record& m_record;
    bool m_interactive;
    bool m_can_ask = false;
};

// Returns the given numbers in order, then the last one for ever.
class ScriptedRandomSource final : public platform::RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<double> values) : m_values(std::move(values)) {}
    double next() override {
        ++m_drawn;
        double value = m_values[std::min(m_next, m_values.size() - 1)];
        ++m_next;
        return value;
    }
    int drawn() const { return m_drawn; }

private:
    std::vector<double> m_values;
    std::size_t m_next = 0;
    int m_drawn = 0;
};

}  // namespace test_support
