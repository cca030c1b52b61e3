// What differs between the systems the tool runs on.
#ifndef TELLVAR_TOOL_OS_H
#define TELLVAR_TOOL_OS_H

namespace tellvar {

// Standard output carries UTF-8 bytes exactly as written: no newline
// translation, and a console shows them as UTF-8.
void PrepareStandardOutput();

}  // namespace tellvar

#endif
