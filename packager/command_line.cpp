// Parsing and documenting saverpack's commands from one table.
#include "packager/command_line.h"

#include "packager/quoted.h"

namespace packager {

namespace {

std::string see(const CommandSpec &spec) {
    return " (see saverpack " + std::string(spec.name) + " --help)";
}

std::string optionList(const CommandSpec &spec) {
    std::vector<std::string> names;
    for (const OptionSpec &option : spec.options)
        names.push_back(option.shortName != nullptr ? std::string(option.shortName) + "/" + option.longName
                                                    : std::string(option.longName));
    names.push_back("--help");
    if (names.size() == 1)
        return "its only option is --help";
    std::string text = "its options are ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// What an option of free text gives, for the hint about quotes ("a display
// name"); nullptr for the other options.
const char *textWhat(const std::string &longName) {
    if (longName == "--name")
        return "a display name";
    if (longName == "--publisher")
        return "a publisher";
    return nullptr;
}

const OptionSpec *findOption(const CommandSpec &spec, const std::string &word) {
    for (const OptionSpec &option : spec.options)
        if (word == option.longName || (option.shortName != nullptr && word == option.shortName))
            return &option;
    return nullptr;
}

std::size_t columns(const std::string &text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

} // namespace

std::string parseCommand(const CommandSpec &spec, const std::vector<std::string> &arguments, ParsedCommand *parsed) {
    *parsed = ParsedCommand();
    for (const std::string &argument : arguments)
        if (argument == "--help" || argument == "-h") {
            parsed->help = true;
            return "";
        }
    // Where each operand stood, and which arguments were the values of the
    // options that take free text (--name, --publisher), by where they stood.
    std::vector<std::size_t> operandAt;
    std::map<std::size_t, std::string> textValueAt;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed->operands.push_back(argument);
            operandAt.push_back(i);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string word = argument;
        std::string inlineValue;
        bool hasInline = false;
        std::size_t equals = argument.find('=');
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            word = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
            hasInline = true;
        }
        if (word == "--codepage")
            return "saverpack no longer takes --codepage: display names are stored as UTF-8, exactly as given; "
                   "leave the option out" + see(spec);
        const OptionSpec *option = findOption(spec, word);
        if (option == nullptr)
            return "unknown option " + inQuotes(word) + " for saverpack " + spec.name + "; " + optionList(spec) +
                   see(spec);
        if (parsed->has(option->longName))
            return std::string(option->longName) + " is given twice: give it once" + see(spec);
        if (option->value == nullptr) {
            if (hasInline)
                return std::string(option->longName) + " takes no value" + see(spec);
            parsed->values[option->longName] = "";
            continue;
        }
        if (!hasInline) {
            if (i + 1 == arguments.size())
                return std::string(option->longName) + " needs a value after it: " + option->missing + see(spec);
            inlineValue = arguments[++i];
            if (textWhat(option->longName) != nullptr)
                textValueAt[i] = option->longName;
        }
        parsed->values[option->longName] = inlineValue;
    }
    if (parsed->operands.size() > 1) {
        // A name or publisher with a space given without quotes: its second
        // word is the first operand, right after the option's value.
        for (std::size_t k = 0; k < operandAt.size(); ++k) {
            auto text = operandAt[k] == 0 ? textValueAt.end() : textValueAt.find(operandAt[k] - 1);
            if (text == textValueAt.end())
                continue;
            const std::string &value = arguments[text->first];
            return "unexpected argument " + inQuotes(parsed->operands[k]) + " after " + text->second + " " +
                   inQuotes(value) + ": " + textWhat(text->second) + " with spaces must be quoted, as in " +
                   text->second + " \"" + value + " " + parsed->operands[k] + "\"" + see(spec);
        }
        return "unexpected argument " + inQuotes(parsed->operands[1]) + ": saverpack " + spec.name + " takes one " +
               spec.operandWhat + see(spec);
    }
    for (const OptionSpec &option : spec.options)
        if (option.required && !parsed->has(option.longName))
            return std::string(option.longName == std::string("--output") ? "--output" : option.longName) +
                   " is required: " + option.missing + see(spec);
    if (parsed->operands.empty())
        return spec.operandMissing + see(spec);
    return "";
}

std::string usageLine(const CommandSpec &spec) {
    std::string line = std::string("saverpack ") + spec.name;
    for (const OptionSpec &option : spec.options) {
        std::string shown = option.shortName != nullptr ? option.shortName : option.longName;
        if (option.value != nullptr)
            shown += std::string(" ") + option.value;
        line += " " + (option.required ? shown : "[" + shown + "]");
    }
    return line + " " + spec.operand;
}

std::string wrapped(const std::string &text, std::size_t indent, std::size_t width) {
    std::string out;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(start, end - start);
        if (!line.empty() && indent + columns(line) + 1 + columns(word) > width) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\n";
    return out;
}

std::string wrappedLines(const std::string &text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::size_t indent = line.find_first_not_of(' ');
        out += indent == std::string::npos ? "\n" : wrapped(line.substr(indent), indent);
        start = end + 1;
    }
    return out;
}

std::string helpText(const CommandSpec &spec) {
    std::string text = "Usage: " + usageLine(spec) + "\n\n" + wrapped(spec.summary, 0) + "\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionSpec &option : spec.options) {
        std::string left = option.shortName != nullptr ? std::string(option.shortName) + ", " + option.longName
                                                       : std::string("    ") + option.longName;
        if (option.value != nullptr)
            left += std::string(" ") + option.value;
        rows.push_back({left, option.help});
    }
    rows.push_back({"-h, --help", "Show this help"});
    rows.push_back({spec.operand, spec.operandHelp});
    for (const auto &row : rows) {
        std::string first = "  " + row.first;
        std::string body = wrapped(row.second, 26);
        if (first.size() < 25)
            text += first + std::string(26 - first.size(), ' ') + body.substr(26);
        else
            text += first + "\n" + body;
    }
    for (const std::string &note : spec.notes)
        text += "\n" + wrappedLines(note);
    if (!spec.examples.empty()) {
        text += "\nExample" + std::string(spec.examples.size() > 1 ? "s" : "") + ":\n";
        for (const std::string &example : spec.examples)
            text += "  " + example + "\n";
    }
    return text;
}

} // namespace packager
