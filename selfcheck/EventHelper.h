// Whether an event read online is the one read offline, and the text of an event for a
// failure: only the position (tick + fraction) and the value, the first 16 bytes of every
// record, are compared. A detector's record (NX::Enum::EventPkStm) carries its value in
// single precision, so its values are compared and written as floats.
#pragma once

#include "base/String.h"
#include "base/StringStream.h"
#include "engine/EventPkStm.h"

#include <cmath>
#include <type_traits>

namespace EventHelper {

// Values are compared in the precision the record type carries them in.
template <class E>
using ValueType = std::conditional_t<std::is_same_v<E, NX::Enum::EventPkStm>, float, double>;

// a is the online event, b the offline one. The positions must lie within 0.001 ticks; the
// values must both be finite or both not, and, when a's is finite and not both are below
// 1e-12 in magnitude, differ by less than 1e-5 relative to a's.
template <class E> bool same(const E& a, const E& b)
{
    using V = ValueType<E>;
    const double positionA = static_cast<double>(a.mTick) + static_cast<double>(a.mTickFraction);
    const double positionB = static_cast<double>(b.mTick) + static_cast<double>(b.mTickFraction);
    const bool positionOK = std::fabs(positionA - positionB) < 0.001;
    const V valueA = static_cast<V>(a.mValue);
    const V valueB = static_cast<V>(b.mValue);
    const bool result = positionOK && std::isfinite(valueA) == std::isfinite(valueB);
    const V tiny = static_cast<V>(1e-12);
    if (!std::isfinite(valueA) || (std::fabs(valueA) < tiny && std::fabs(valueB) < tiny))
        return result;
    return result && std::fabs(valueA - valueB) / std::fabs(valueA) < static_cast<V>(1e-5);
}

// "[position, value]", both in the stream's default format.
template <class E> KVT::String Text(const E& e)
{
    KVT::Automation::ClassicOStringStream text;
    text << L"[" << static_cast<double>(e.mTick) + static_cast<double>(e.mTickFraction) << L", "
         << static_cast<ValueType<E>>(e.mValue) << L"]";
    return text.GetString();
}

} // namespace EventHelper
