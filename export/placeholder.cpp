// The subsystem grows here; an empty unit keeps the library target valid.
namespace tovra
{
} // namespace tovra
