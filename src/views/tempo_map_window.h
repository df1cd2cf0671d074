// The TEMPO MAP window (View > Tempo Map): the song's tempo changes in a list,
// with Add, Delete, Change, Fill (a ramp over a range) and Goto, and the + - ] [
// keys stepping the selected tempo. Every key moves Now to the selected entry
// and sends its tempo. Changes mark the work changed and bring the views and
// the From, Now and Thru displays up to date.
#pragma once
#include <cstdint>

namespace tram::views {

inline constexpr int kTempoWindowRows = 19;
inline constexpr int kTempoWindowColumns = 52;

void tempoMapWindow();

// The Fill dialog, "Tempo fill": two tempos and the From and Thru times,
// changed in place when accepted. True when accepted.
struct TempoFillValues {
    std::uint16_t startTempo = 100;
    std::uint16_t endTempo = 100;
    std::uint32_t from = 0;
    std::uint32_t thru = 0;
};
bool askTempoFill(TempoFillValues& values);

}  // namespace tram::views
