// The order in which names are listed to people: letters without regard to
// case (ASCII), runs of digits by their value ("IMG_9" before "IMG_10"); names
// equal in that way (they differ only in case or leading zeros) then by their
// code units, so that the order is total. UTF-8 names compare by their bytes,
// UTF-16 names by their code units.
#pragma once

#include <string_view>
#include <type_traits>

template <class Char>
bool naturalOrderLess(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    using Unit = std::make_unsigned_t<Char>;
    auto isDigit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
    auto folded = [](Char c) {
        const auto unit = static_cast<Unit>(c);
        return unit >= Unit('A') && unit <= Unit('Z') ? static_cast<Unit>(unit - 'A' + 'a') : unit;
    };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the runs by value: skip leading zeros, then length, then digits.
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
            if (c != 0)
                return c < 0;
            i = ei, j = ej;
            continue;
        }
        const Unit x = folded(a[i]), y = folded(b[j]);
        if (x != y)
            return x < y;
        ++i, ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal but for case or leading zeros: a fixed order all the same
}

inline bool naturalNameLess(std::u16string_view a, std::u16string_view b) {
    return naturalOrderLess(a, b);
}

inline bool naturalNameLess(std::string_view a, std::string_view b) {
    return naturalOrderLess(a, b);
}
