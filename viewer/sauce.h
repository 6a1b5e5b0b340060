// The title and the author of an art file, from the SAUCE record in its last 128 bytes.
#pragma once
#include <string_view>

namespace view {

// title: at least 36 characters, author: at least 21. Both always end up holding a string,
// the empty one when the file has no record or cannot be read. The fields are read as they
// stand, trailing blanks included, through a text stream, so a CR, LF or 1Ah inside them
// changes what is read the way it would for any text line.
void READ_SAUCE(char* title, char* author, const char* path);

// The same title and author from the end of a file already read (at least its last 128
// bytes, or the whole of a shorter file), as the text stream would give them.
void sauce_title_author(std::string_view end_of_file, char* title, char* author);

}  // namespace view
