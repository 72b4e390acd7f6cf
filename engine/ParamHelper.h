// Base of the functions' parameter sets: values got and set as doubles by index, with their
// text forms. Giving -1 for a value selects its default.
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <type_traits>

namespace NX {

class ParamHelper
{
public:
    // Values within this of -1 count as -1 (select the default).
    static constexpr double kDefaultTolerance = 1e-12;

    virtual int GetCount() const = 0;
    // Gets (set false) or sets (set true) value i as a double.
    virtual void AccessParam(int index, double* value, bool set) = 0;
    // The values (WriteNumber), separated by one space.
    virtual void WriteValues(std::wostream& out);
    // Reads GetCount() numbers; a value that cannot be read stays -1 (its default). Then
    // Validate().
    virtual void ReadValues(std::wistream& in);
    // The values as the argument list of a function call: separated by ", ".
    virtual void WriteArgumentList(std::wostream& out);
    // Every value to its default.
    virtual void SetDefaults();
    virtual void Validate() {}

    // An i32 field: set rounds half away from zero (and saturates); -1 selects the default.
    static void AccessInt(int32_t& field, double* value, bool set, double defaultValue);

    // An 8-byte field, moved as the bytes of a double; -1 selects the default.
    template <class T>
    requires(sizeof(T) == sizeof(double) &&
             std::is_trivially_copyable_v<T>) static void Access64(T& field, double* value, bool set,
                                                                   double defaultValue)
    {
        if (!value)
            return;
        if (!set) {
            std::memcpy(value, &field, sizeof field);
            return;
        }
        const double x = IsDefault(*value) ? defaultValue : *value;
        std::memcpy(&field, &x, sizeof field);
    }

    // Writes a number so that reading it back gives the same double: the shortest such form
    // when the stream has the default number format, otherwise as the stream formats it.
    static void WriteNumber(std::wostream& out, double value);

    static bool IsDefault(double x) { return x + 1.0 < kDefaultTolerance && x + 1.0 > -kDefaultTolerance; }

protected:
    ParamHelper() = default;
    ParamHelper(const ParamHelper&) = default;
    ParamHelper& operator=(const ParamHelper&) = default;
    ~ParamHelper() = default;
};

} // namespace NX
