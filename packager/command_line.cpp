// Parsing and documenting saverpack's commands from one table.
#include "packager/command_line.h"

#include "packager/quoted.h"

namespace packager {

namespace {

std::string see(const CommandSyntax &syntax) {
    return " (see saverpack " + std::string(syntax.name) + " --help)";
}

std::string optionList(const CommandSyntax &syntax) {
    std::vector<std::string> names;
    for (const OptionSyntax &option : syntax.options)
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

const OptionSyntax *findOption(const CommandSyntax &syntax, const std::string &word) {
    for (const OptionSyntax &option : syntax.options)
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

std::string parseCommand(const CommandSyntax &syntax, const std::vector<std::string> &arguments,
                         ParsedCommand *parsed) {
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
                   "leave the option out" +
                   see(syntax);
        const OptionSyntax *option = findOption(syntax, word);
        if (option == nullptr)
            return "unknown option " + inQuotes(word) + " for saverpack " + syntax.name + "; " + optionList(syntax) +
                   see(syntax);
        if (parsed->has(option->longName))
            return std::string(option->longName) + " is given twice: give it once" + see(syntax);
        if (option->value == nullptr) {
            if (hasInline)
                return std::string(option->longName) + " takes no value" + see(syntax);
            parsed->values[option->longName] = "";
            continue;
        }
        if (!hasInline) {
            if (i + 1 == arguments.size())
                return std::string(option->longName) + " needs a value after it: " + option->missing + see(syntax);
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
                   text->second + " \"" + value + " " + parsed->operands[k] + "\"" + see(syntax);
        }
        return "unexpected argument " + inQuotes(parsed->operands[1]) + ": saverpack " + syntax.name + " takes one " +
               syntax.operandWhat + see(syntax);
    }
    for (const OptionSyntax &option : syntax.options)
        if (option.required && !parsed->has(option.longName))
            return std::string(option.longName == std::string("--output") ? "--output" : option.longName) +
                   " is required: " + option.missing + see(syntax);
    if (parsed->operands.empty())
        return syntax.operandMissing + see(syntax);
    return "";
}

std::string usageLine(const CommandSyntax &syntax) {
    std::string line = std::string("saverpack ") + syntax.name;
    for (const OptionSyntax &option : syntax.options) {
        std::string shown = option.shortName != nullptr ? option.shortName : option.longName;
        if (option.value != nullptr)
            shown += std::string(" ") + option.value;
        line += " " + (option.required ? shown : "[" + shown + "]");
    }
    return line + " " + syntax.operand;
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

std::string helpText(const CommandSyntax &syntax) {
    std::string text = "Usage: " + usageLine(syntax) + "\n\n" + wrapped(syntax.summary, 0) + "\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionSyntax &option : syntax.options) {
        std::string left = option.shortName != nullptr ? std::string(option.shortName) + ", " + option.longName
                                                       : std::string("    ") + option.longName;
        if (option.value != nullptr)
            left += std::string(" ") + option.value;
        rows.push_back({left, option.help});
    }
    rows.push_back({"-h, --help", "Show this help"});
    rows.push_back({syntax.operand, syntax.operandHelp});
    for (const auto &row : rows) {
        std::string first = "  " + row.first;
        std::string body = wrapped(row.second, 26);
        if (first.size() < 25)
            text += first + std::string(26 - first.size(), ' ') + body.substr(26);
        else
            text += first + "\n" + body;
    }
    for (const std::string &note : syntax.notes)
        text += "\n" + wrappedLines(note);
    if (!syntax.examples.empty()) {
        text += "\nExample" + std::string(syntax.examples.size() > 1 ? "s" : "") + ":\n";
        for (const std::string &example : syntax.examples)
            text += "  " + example + "\n";
    }
    return text;
}

} // namespace packager
