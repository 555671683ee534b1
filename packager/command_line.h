// The one reader of saverpack's command lines: each command's options and
// operand as a table, parsed by one function and shown by the help built
// from the same table, so that what is accepted and what is documented
// cannot part.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace packager {

struct OptionSyntax {
    const char *longName;  // "--name"
    const char *shortName; // "-o", or nullptr
    const char *value;     // "NAME", or nullptr for a flag
    bool required;
    std::string help;
    std::string missing; // for a required option: the fix, "give the display name, e.g. ..."
};

struct CommandSyntax {
    const char *name;    // "scr"
    std::string summary; // one sentence
    std::vector<OptionSyntax> options;
    const char *operand; // "PAYLOAD"
    std::string operandHelp;
    std::string operandWhat; // "payload file": for "takes one payload file"
    std::string operandMissing;
    std::vector<std::string> notes; // paragraphs after the options
    std::vector<std::string> examples;
};

struct ParsedCommand {
    std::map<std::string, std::string> values; // by long name, as given
    std::vector<std::string> operands;
    bool help = false;
    bool has(const std::string &longName) const { return values.count(longName) != 0; }
    std::string value(const std::string &longName) const {
        auto found = values.find(longName);
        return found == values.end() ? std::string() : found->second;
    }
};

// Parses the arguments after the command's name. Returns "" on success, or
// the error as one sentence that ends in the fix ("(see saverpack scr
// --help)"). Every option is known before an operand is counted, so that an
// unknown option is named before a missing one. "--" ends the options.
// With --help anywhere, *parsed says so and nothing else is checked.
std::string parseCommand(const CommandSyntax &syntax, const std::vector<std::string> &arguments, ParsedCommand *parsed);

// "saverpack scr --name NAME -o PACKAGE [--installer INSTALLER] ... PAYLOAD".
std::string usageLine(const CommandSyntax &syntax);

// The whole help of a command: usage, summary, options, operand, notes and
// examples, wrapped to fit 80 columns.
std::string helpText(const CommandSyntax &syntax);

// `text` wrapped at spaces into lines of at most `width` columns, each
// after `indent` spaces (UTF-8 characters count as one column each).
std::string wrapped(const std::string &text, std::size_t indent, std::size_t width = 79);

// Each line of `text` wrapped so, indented as it begins.
std::string wrappedLines(const std::string &text);

} // namespace packager
