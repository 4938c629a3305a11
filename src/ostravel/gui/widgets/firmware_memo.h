#pragma once
// `FirmwareMemo<T>`: a value worked out from a board's firmware text alone (gates and the
// sentences that explain them), kept until the text changes. The texts are built by filling
// catalogue sentences, which costs allocations on every refresh of every panel although a
// board's firmware changes at most a few times in its life. The maker must depend on nothing
// but the firmware text. GUI thread only.

#include "ostravel/versions.h"

#include <optional>
#include <utility>

namespace ostravel::gui {

template <class T>
class FirmwareMemo
{
public:
    // The value for `firmware`, made by `make(firmware)` when the text differs from the last one.
    template <class Make>
    const T& get(const versions::Firmware& firmware, Make&& make)
    {
        if (!_value || _firmware != firmware) {
            _value.emplace(std::forward<Make>(make)(firmware));
            _firmware = firmware;
        }
        return *_value;
    }

private:
    versions::Firmware _firmware;
    std::optional<T> _value;
};

}  // namespace ostravel::gui
