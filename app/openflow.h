// The open of a row as a small state machine, free of any window so that a test can drive
// it: Idle (nothing open), Reading (the recording's bytes are being made ready on a
// worker), Loading (the player loads them on its worker), Cued (the recording is open).
//
// Every open gets a generation number; the completions of the reading and the loading
// steps carry it (the loading step the player's ticket), and one that does not match the
// open under way belongs to an open given up since and is dropped. A command that arrives
// during an open either cancels it (Open, Cancel) or waits its turn (Hold): the held work
// is handed back once no open is under way.
//
// Threads: UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tovra
{

class OpenFlow
{
public:
    enum class State {
        Idle,
        Reading,
        Loading,
        Cued
    };
    enum class Input {
        Open,     // a command that opens a row
        Cancel,   // a command that ends what is shown without opening
        ReadDone, // the reading step has ended
        LoadDone, // the player has answered
        Hold,     // a command that waits its turn
    };
    enum class Action {
        Nothing,
        Start,          // begin the reading step
        CancelAndStart, // give up the open under way, then begin this one
        Cancel,         // give up the open under way
        Load,           // hand what was read to the player
        Finish,         // the player's answer ends the open (the window starts playback)
        Drop,           // a completion of an open given up: drop it (and what it made)
        RunNow,         // the waiting command runs at once
        Hold,           // the waiting command runs once the open is over
    };
    struct Step {
        Action action;
        State state;
        bool operator==(const Step&) const = default;
    };

    // The table: what input does in state; current tells whether a completion carries the
    // generation (or ticket) of the open under way.
    static Step Next(State state, Input input, bool current = true);

    State state() const { return m_state; }
    std::uint64_t generation() const { return m_generation; }
    // An open is under way (reading or loading).
    bool Busy() const { return m_state == State::Reading || m_state == State::Loading; }

    // A command that opens: the generation moves on.
    Step Open();
    // A command that ends what is shown.
    Step Cancel();
    Step ReadDone(std::uint64_t generation);
    // The player's ticket for the load of this open.
    void SetTicket(std::uint64_t ticket) { m_ticket = ticket; }
    Step LoadDone(std::uint64_t ticket);
    // The open ended without playing (a check failed, nothing could be shown), or the
    // window ended it itself at once (a photo): Cued with a recording, Idle without.
    void End(bool cued);

    // A command that waits its turn: true when it may run now; otherwise it is kept.
    bool RunOrHold(std::function<void()> work);
    // The held work, in the order it came, once no open is under way (empty otherwise).
    std::vector<std::function<void()>> TakeHeld();
    bool HasHeld() const { return !m_held.empty(); }

private:
    Step Apply(Input input, bool current);

    State m_state = State::Idle;
    std::uint64_t m_generation = 0;
    std::uint64_t m_ticket = 0;
    std::vector<std::function<void()>> m_held;
};

} // namespace tovra
