#include "command_line.h"

#include <getopt.h>

#include <algorithm>

#include "cli/shell_quote.h"

namespace {

// getopt_long reports a long option by this value plus its index in
// AllOptions(); short options by their letter.
constexpr int kLongBase = 256;

// What getopt_long found, in argument order.
struct Token {
    enum class Kind { Option, Operand, Error } kind = Kind::Operand;
    std::string name;      // the option's table name
    std::string value;     // its value; the operand; or the error text
    bool unknown = false;  // an error about an option that no command takes
};
// An error about an option that some command takes (its value): the
// option's name, so a command that does not take it says so instead.
Token OptionError(std::string_view name, std::string text) {
    return {Token::Kind::Error, std::string(name), std::move(text), false};
}

// The options that `given` ("--he", without a value) is a prefix of.
std::vector<std::string_view> Completions(std::string_view given) {
    std::vector<std::string_view> names;
    for (const OptionInfo& option : AllOptions()) {
        if (option.name.starts_with("--") && option.name.starts_with(given)) {
            names.push_back(option.name);
        }
    }
    return names;
}

// The error of an argument that getopt_long did not take as an option.
Token RefusedOption(const std::string& arg, int optopt_value) {
    if (!arg.starts_with("--")) {
        const std::string shown = optopt_value > 0 && optopt_value < kLongBase
                                      ? std::string("-") + static_cast<char>(optopt_value)
                                      : arg;
        return {Token::Kind::Error, "", "unknown option " + QuoteWord(shown), true};
    }
    const std::string given = arg.substr(0, arg.find('='));
    if (optopt_value >= kLongBase) {  // a known option given a value it does not take
        return OptionError(AllOptions()[static_cast<std::size_t>(optopt_value - kLongBase)].name,
                           given + " takes no value");
    }
    const std::vector<std::string_view> names = Completions(given);
    if (names.size() > 1) {
        std::string list;
        for (const std::string_view name : names) {
            list += (list.empty() ? "" : ", ") + std::string(name);
        }
        return {Token::Kind::Error, "", "ambiguous option " + QuoteWord(given) + " (" + list + ")",
                false};
    }
    return {Token::Kind::Error, "", "unknown option " + QuoteWord(given), true};
}

// Runs getopt_long over the arguments, every option of every command known.
std::vector<Token> Tokens(const std::vector<std::string>& args) {
    std::vector<option> long_options;
    std::string short_options = "-:h";  // operands in order, ':' for a missing value
    const auto all = AllOptions();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const OptionInfo& info = all[i];
        const int has_arg = info.value_name.empty() ? no_argument : required_argument;
        if (info.name.starts_with("--")) {
            // The table's names are string literals: they end with a zero byte.
            long_options.push_back(
                {info.name.data() + 2, has_arg, nullptr, kLongBase + static_cast<int>(i)});
        } else {
            short_options += info.name[1];
            if (has_arg == required_argument) short_options += ':';
        }
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("varn_pit");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    std::vector<Token> tokens;
    opterr = 0;
    optind = 0;  // glibc: start afresh, as every call parses a new command line
    while (true) {
        const int found =
            getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
        if (found == -1) break;
        if (found == 1) {
            tokens.push_back({Token::Kind::Operand, "", optarg != nullptr ? optarg : ""});
        } else if (found == '?') {
            tokens.push_back(RefusedOption(storage[static_cast<std::size_t>(optind - 1)], optopt));
        } else if (found == ':') {
            const std::size_t index = static_cast<std::size_t>(optopt - kLongBase);
            const OptionInfo* info = optopt >= kLongBase
                                         ? &all[index]
                                         : FindOption(std::string("-") + static_cast<char>(optopt));
            tokens.push_back(OptionError(info->name, std::string(info->missing)));
        } else if (found == 'h') {
            tokens.push_back({Token::Kind::Option, "--help", ""});
        } else if (found >= kLongBase) {
            const OptionInfo& info = all[static_cast<std::size_t>(found - kLongBase)];
            tokens.push_back({Token::Kind::Option, std::string(info.name), optarg ? optarg : ""});
        } else {
            const OptionInfo* info = FindOption(std::string("-") + static_cast<char>(found));
            tokens.push_back({Token::Kind::Option, std::string(info->name), optarg ? optarg : ""});
        }
    }
    // After "--": operands only.
    for (int i = optind; i < argc; ++i) {
        tokens.push_back({Token::Kind::Operand, "", storage[static_cast<std::size_t>(i)]});
    }
    return tokens;
}

CommandLineSplit Refuse(std::string error) { return {false, {}, std::move(error)}; }

}  // namespace

std::vector<std::string> CommandLine::Values(const std::string& name) const {
    std::vector<std::string> values;
    for (const GivenOption& option : options) {
        if (option.name == name) values.push_back(option.value);
    }
    return values;
}

bool CommandLine::Has(const std::string& name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const GivenOption& option) { return option.name == name; });
}

CommandLineSplit SplitCommandLine(const std::vector<std::string>& args) {
    const std::vector<Token> tokens = Tokens(args);
    CommandLineSplit split{true, {}, {}};
    CommandLine& line = split.line;

    // The command is the first operand.
    const auto first = std::find_if(tokens.begin(), tokens.end(),
                                    [](const Token& t) { return t.kind == Token::Kind::Operand; });
    if (first != tokens.end()) {
        line.command = FindCommand(first->value);
        if (line.command == nullptr) return Refuse("unknown command " + QuoteWord(first->value));
    }
    const std::string for_command =
        line.command != nullptr ? " for " + std::string(line.command->name) : "";

    bool command_seen = false;
    for (const Token& token : tokens) {
        switch (token.kind) {
            case Token::Kind::Error:
                if (token.unknown) return Refuse(token.value + for_command);
                if (line.command != nullptr && !token.name.empty() &&
                    !CommandTakes(*line.command, token.name)) {
                    return Refuse("unknown option " + QuoteWord(token.name) + for_command);
                }
                return Refuse(token.value);
            case Token::Kind::Operand:
                if (command_seen) line.operands.push_back(token.value);
                command_seen = true;
                break;
            case Token::Kind::Option:
                if (token.name == "--help" || token.name == "--version") {
                    line.ask =
                        token.name == "--help" ? CommandLine::Ask::Help : CommandLine::Ask::Version;
                    line.options.clear();
                    line.operands.clear();
                    return split;
                }
                if (line.command == nullptr) break;  // "no command given" below
                if (!CommandTakes(*line.command, token.name)) {
                    return Refuse("unknown option " + QuoteWord(token.name) + for_command);
                }
                line.options.push_back({token.name, token.value});
                break;
        }
    }
    if (line.command == nullptr) return Refuse("no command given");
    return split;
}
