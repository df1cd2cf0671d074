// The METER MAP window (View > Meter Map): the song's meter changes in a list,
// with Add (or change) at a measure, Delete and Goto. Every key moves Now to
// the selected entry and tells the metronome its meter. Changes mark the work
// changed and bring the views and the From, Now and Thru displays up to date.
#pragma once

namespace tram::views {

inline constexpr int kMeterWindowRows = 19;
inline constexpr int kMeterWindowColumns = 43;

void meterMapWindow();

// The Add dialog: "Add meter change" with the measure, the numerator and the
// denominator choice, filled from `measure`, `numerator` and `exponent` and
// changed in place when accepted. True when accepted.
bool askMeterChange(unsigned& measure, unsigned& numerator, unsigned& exponent);

}  // namespace tram::views
