#pragma once

// Where a test helper was called from, for the failures it reports later. A parameter defaulted to
// CallSite{} takes the file and line of the helper's call; std::source_location would do the same
// but needs compiler support that not every compiler building the tests has.
struct CallSite
{
    CallSite(const char *callFile = __builtin_FILE(), int callLine = __builtin_LINE())
        : file(callFile), line(callLine)
    {
    }

    const char *file;
    int line;
};
