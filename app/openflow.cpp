/*
 * Decides what each command or completion does to the open of a row. Next is a pure table; Apply
 * looks it up with the current state and stores the new one, while the public calls first judge
 * whether a completion still belongs to the open under way. The caller carries out the returned
 * action.
 */
#include "app/openflow.h"

#include <utility>

namespace tovra
{

OpenFlow::Step OpenFlow::Next(State state, Input input, bool current)
{
    const bool busy = state == State::Reading || state == State::Loading;
    switch (input) {
    case Input::Open:
        return {busy ? Action::CancelAndStart : Action::Start, State::Reading};
    case Input::Cancel:
        return {busy ? Action::Cancel : Action::Nothing, State::Idle};
    case Input::ReadDone:
        if (state == State::Reading && current)
            return {Action::Load, State::Loading};
        return {Action::Drop, state};
    case Input::LoadDone:
        if (state == State::Loading && current)
            return {Action::Finish, State::Cued};
        return {Action::Drop, state};
    case Input::Hold:
        return {busy ? Action::Hold : Action::RunNow, state};
    }
    return {Action::Nothing, state};
}

OpenFlow::Step OpenFlow::Apply(Input input, bool current)
{
    const Step step = Next(m_state, input, current);
    m_state = step.state;
    return step;
}

OpenFlow::Step OpenFlow::Open()
{
    // With generation 4 still reading, Open moves on to 5, so a late ReadDone(4) gets Drop.
    ++m_generation;
    m_ticket = 0;
    return Apply(Input::Open, true);
}

OpenFlow::Step OpenFlow::Cancel()
{
    const Step step = Apply(Input::Cancel, true);
    if (step.action == Action::Cancel) {
        // A completion still on its way finds another generation.
        ++m_generation;
        m_ticket = 0;
    }
    return step;
}

OpenFlow::Step OpenFlow::ReadDone(std::uint64_t generation)
{
    return Apply(Input::ReadDone, generation == m_generation);
}

OpenFlow::Step OpenFlow::LoadDone(std::uint64_t ticket)
{
    // Zero stands for no ticket, so it never matches.
    return Apply(Input::LoadDone, ticket != 0 && ticket == m_ticket);
}

void OpenFlow::End(bool cued)
{
    m_state = cued ? State::Cued : State::Idle;
    m_ticket = 0;
}

bool OpenFlow::RunOrHold(std::function<void()> work)
{
    // The table is only asked here, and the state stays; on true the caller runs the work itself.
    if (Next(m_state, Input::Hold).action == Action::RunNow)
        return true;
    m_held.push_back(std::move(work));
    return false;
}

std::vector<std::function<void()>> OpenFlow::TakeHeld()
{
    if (Busy())
        return {};
    // The list is emptied before the caller runs the work, so a command held again meanwhile joins
    // a fresh list.
    return std::exchange(m_held, {});
}

} // namespace tovra
