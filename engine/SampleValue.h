// How every detector and stage treats a NaN sample (a gap in a recording, or a formula such as
// the square root of a negative value).
//
// A NaN never becomes a level, an extreme, a base, a trough or any other value that later
// samples are compared with: every comparison with a NaN is false, so a detection seeded with
// one would stop for the rest of the record. Where a step would take a sample as such a value,
// it takes the next sample that is a number instead, and a comparison that meets a NaN leaves
// what it compares with as it is. One NaN thus costs at most the event it falls on.
//
// Measurements over a window that holds a NaN (sums, means, areas, fits, slopes, and the
// lowest and highest samples of a stretch) take the sample as their own definitions say; most
// of them come out NaN for that event.
#pragma once

namespace NX::Enum {

// A sample that later samples can be compared with.
inline bool IsNumber(float value)
{
    return value == value;
}

} // namespace NX::Enum
