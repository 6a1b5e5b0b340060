// The SAUCE record of a file as a box over the screen: every field that is set, the comment
// lines, or word that the file has no record. Tab opens it on the list and in the browse.
#pragma once
#include "viewer/sauce_record.h"

namespace view {

// Draws the box for the record of the file called name (its 8.3 name), centred on the
// visible rows. The renderer's colours change.
void draw_sauce_box(const SauceRecord& record, const char* name);

// Shows the box until a key is pressed (both codes of an extended key are taken), then puts
// the screen and the renderer's state back as they were.
void SAUCE_BOX(const SauceRecord& record, const char* name);

}  // namespace view
