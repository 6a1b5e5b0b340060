// iCE colours: art drawn for bright backgrounds in place of blinking, shown by turning the
// VGA's blink bit off for the time of a file display. The list, help and closing screens
// always keep blink.
#pragma once
#include <cstdint>

namespace view {

enum class IceColours : std::uint8_t {
  off,        // attribute bit 7 blinks, as always
  on,         // every file display shows bright backgrounds
  automatic,  // the files whose SAUCE record asks for them
};

struct IceSetting {
  IceColours ice = IceColours::off;
};
extern IceSetting ice_setting;

// "off", "on" or "auto"; false for anything else.
bool parse_ice_colours(const char* text, IceColours& out);

struct SauceRecord;

// Whether a display of the file with this record shows bright backgrounds under the setting.
bool ice_for_record(const SauceRecord& record);

// The blink-enable bit of the attribute mode control register, through the ports: a read of
// the input status sets the controller to take an index, then index and value.
void set_vga_blink(bool on);

}  // namespace view
