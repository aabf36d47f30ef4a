#pragma once
// The writers of headerless data files: binary (the chosen channel of every element in the
// output type, optionally byte-swapped) and text (32-bit values printed through a checked
// template, rows or columns per line, CR LF for every line feed), and the escapes of the
// text writer's option texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct CSaveAs;

namespace qv {

// The source with every backslash-n turned into a line feed, backslash-r into a carriage
// return and backslash-t into a tab; every other character stays.
std::string UnescapeText(std::string_view source);

// The binary file of the array named name of the global data space: the channel
// options.iqmp of each element converted to options.dtype, bytes reversed with
// options.swap. 1 when written, 0 otherwise (a path that holds no plain file throws
// NotPlainFileError, core/plain_file.h, with nothing written) (the reason in a box, the history and the status
// bar; a range question answered No writes nothing).
int WriteBinary(const CSaveAs& options, const std::string& path, const std::string& name);

// The text file of the array named name: layout options.perline (0 rows, 1 columns), each
// value printed through options.txtformat, options.separator between the values of a line,
// options.eol after each line. 1 when written, 0 otherwise (the reason in a box; a path that
// holds no plain file throws NotPlainFileError).
int WriteText(const CSaveAs& options, const std::string& path, const std::string& name);

// The name of plane i of a picture volume: the chosen name used as a template with i as its
// one integer argument ("file%02d.png" gives "file00.png", ...). A name without a conversion
// stays as it is; a name holding anything else a formatter would act on gives nullopt
// ("invalid format").
std::optional<std::string> VolumeFileName(std::string_view name, std::int64_t i);

} // namespace qv
