// The keyboard that `mutter-key --hold` keeps on a mutter or gnome-shell
// seat for a test's whole life, as a desktop's seat has one: the test starts
// the process (as the session's user), waits for it to hold, and types
// through it; the keyboard goes with the object.
#pragma once

#include "support/ChildProcess.h"

#include <csignal>
#include <memory>
#include <string>

class CMutterKeyboard
{
public:
    // holder: mutter-key --hold, started.
    explicit CMutterKeyboard(std::unique_ptr<CChildProcess> holder) : m_pHolder(std::move(holder)) {}
    ~CMutterKeyboard()
    {
        m_pHolder->Signal(SIGTERM);
        m_pHolder->Wait(10);
    }
    CMutterKeyboard(const CMutterKeyboard&) = delete;
    CMutterKeyboard& operator=(const CMutterKeyboard&) = delete;

    // The keyboard is on the seat.
    bool Holding() { return m_pHolder->WaitForStdout("holding\n", 15); }
    // One key pressed and released; false when the API refused it.
    bool Type()
    {
        m_pHolder->Signal(SIGUSR1);
        return m_pHolder->WaitForStdout("typed " + std::to_string(++m_nTyped) + "\n", 10);
    }
    const std::string& Errors() const { return m_pHolder->Stderr(); }

private:
    std::unique_ptr<CChildProcess> m_pHolder;
    int m_nTyped = 0;
};
