// Completion answers: a walk of the typed words over the CLI11 command table, then the candidates for the word under
// the cursor from the table, the profile codec and the profile library.
#include "cli/completion.h"
#include "cli/rule_apps.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <variant>

#include "cli/virtual_file.h"
#include "config/mouse_config.h"
#include "config/profile.h"
#include "device/backends/virtual_mouse.h"
#include "session/profile_library.h"

namespace qm4::cli {

namespace {

// What a word completes to.
enum class ValueKind { none, file, setting, profile, application };

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The kind of a positional or an option's value, from its name; path is the command's path ("profile use").
ValueKind KindOfName(const std::string& name, const std::string& path) {
  const std::string upper = Upper(name);
  if (upper.find("KEY=VALUE") != std::string::npos) return ValueKind::setting;
  if (upper.find("PROFILE") != std::string::npos) return ValueKind::profile;
  if (upper.find("NAME") != std::string::npos && path.starts_with("profile")) return ValueKind::profile;
  if (upper.find("FILE") != std::string::npos) return ValueKind::file;
  if (upper == "APP") return ValueKind::application;
  return ValueKind::none;
}

bool Hidden(const CLI::Option& option) {
  return option.get_group().empty();
}

// A flag declared as "--name{}" takes a value only as --name=VALUE, which the help shows as [=FILE].
bool OptionalValue(const CLI::Option& option) {
  return option.get_name(false, true).find("{}") != std::string::npos;
}

bool TakesValue(const CLI::Option& option) {
  return !OptionalValue(option) && option.get_expected_max() != 0;
}

ValueKind ValueKindOf(const CLI::Option& option, const std::string& path) {
  if (OptionalValue(option)) return ValueKind::file;
  return KindOfName(option.get_type_name() + " " + option.get_name(false, true), path);
}

// The visible named option of command (or of a command above it, which CLI11 lets through) that word names, as
// "--name" or "--name=VALUE" or "-n".
const CLI::Option* FindOption(const CLI::App* command, std::string_view word) {
  const std::string name(word.substr(0, word.find('=')));
  for (; command != nullptr; command = command->get_parent()) {
    for (const CLI::Option* option : command->get_options()) {
      if (Hidden(*option) || !option->nonpositional()) continue;
      if (option->check_name(name)) return option;
    }
  }
  return nullptr;
}

std::vector<const CLI::App*> VisibleSubcommands(const CLI::App& command) {
  return command.get_subcommands([](const CLI::App* sub) { return !sub->get_disabled() && !sub->get_group().empty(); });
}

// What the typed words before the cursor say.
struct Walked {
  const CLI::App* command = nullptr;
  std::string path;                      // "profile use"; empty at the top
  std::size_t positionals = 0;           // positional words typed for the command
  std::vector<std::string> values;       // their texts
  bool virtualMouse = false;             // --virtual was given
  std::string virtualFile;               // with =FILE
  const CLI::Option* pending = nullptr;  // an option whose value is the word under the cursor
};

Walked Walk(const CLI::App& app, std::span<const std::string> typed) {
  Walked walked;
  walked.command = &app;
  for (const std::string& word : typed) {
    if (walked.pending != nullptr) {
      walked.pending = nullptr;
      continue;
    }
    if (word.size() > 1 && word.front() == '-') {
      const CLI::Option* option = FindOption(walked.command, word);
      if (option != nullptr && option->check_lname("virtual")) {
        walked.virtualMouse = true;
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
          walked.virtualFile = word.substr(equals + 1);
        }
      }
      if (option != nullptr && TakesValue(*option) && word.find('=') == std::string::npos) walked.pending = option;
      continue;
    }
    if (walked.positionals == 0) {
      const std::vector<const CLI::App*> subs = VisibleSubcommands(*walked.command);
      const auto sub = std::find_if(subs.begin(), subs.end(), [&](const CLI::App* s) { return s->check_name(word); });
      if (sub != subs.end()) {
        walked.command = *sub;
        walked.path += (walked.path.empty() ? "" : " ") + (*sub)->get_name();
        continue;
      }
    }
    ++walked.positionals;
    walked.values.push_back(word);
  }
  return walked;
}

// Adds the candidates that start with the typed word, each once.
class Offer {
 public:
  Offer(std::string_view typed, CompletionAnswer& answer) : typed_(typed), answer_(answer) {}

  void operator()(std::string word) {
    if (!word.starts_with(typed_)) return;
    if (std::find(answer_.words.begin(), answer_.words.end(), word) != answer_.words.end()) return;
    answer_.words.push_back(std::move(word));
  }

 private:
  std::string_view typed_;
  CompletionAnswer& answer_;
};

// The states the mouse may be in for a setting's values: the virtual mouse's stored bytes when completion knows
// them, else both sides of every setting another one depends on; then the assignments typed before, each applied
// on its own where `set` would take it.
std::vector<MouseConfig> MouseStates(const Walked& walked) {
  ConfigBlock block = device::VirtualMouse::FactoryBlock();
  if (walked.virtualMouse && !walked.virtualFile.empty()) {
    const VirtualFileResult read = ReadVirtualFile(walked.virtualFile);
    if (const ConfigBlock* stored = std::get_if<ConfigBlock>(&read)) block = *stored;
  }
  MouseConfig config{};
  DecodeConfigFrom(block, config);
  std::vector<MouseConfig> states = {config};
  if (!walked.virtualMouse) {
    // The factory settings on both sides of glass mode, the one setting another one's values depend on.
    states.front().glassMode = 0;
    states.push_back(config);
    states.back().glassMode = 1;
  }
  for (const std::string& text : walked.values) {
    const std::optional<ProfileAssignment> assignment = ParseProfileAssignment(text);
    if (!assignment) continue;
    for (MouseConfig& state : states)
      ApplyProfileSettings(std::span(&*assignment, 1), state);
  }
  return states;
}

// A setting as KEY=VALUE: the keys first, then the key's values; a button function as kind:name, with modifiers
// before a key's name.
void CompleteSetting(const std::string& typed, const Walked& walked, CompletionAnswer& answer) {
  Offer offer(typed, answer);
  const std::size_t equals = typed.find('=');
  if (equals == std::string::npos) {
    for (const ProfileKeyChoices& choices : ProfileKeyChoiceTable())
      offer(choices.key + "=");
    return;
  }
  const std::string key = typed.substr(0, equals + 1);
  const std::string value = typed.substr(equals + 1);
  if (key.size() > 10 && key.ends_with(".function=")) {
    const ProfileFunctionWords words = ProfileFunctionWordTable();
    if (!value.starts_with("key:")) {
      for (const std::string& function : words.functions)
        offer(key + function);
      for (const std::string& prefix : words.valuePrefixes)
        offer(key + prefix);
      return;
    }
    std::string head = "key:";
    std::string_view rest = std::string_view(value).substr(head.size());
    for (std::size_t plus = rest.find('+'); plus != std::string_view::npos; plus = rest.find('+')) {
      const std::string_view modifier = rest.substr(0, plus);
      if (std::find(words.modifiers.begin(), words.modifiers.end(), modifier) == words.modifiers.end()) break;
      head.append(modifier).append("+");
      rest.remove_prefix(plus + 1);
    }
    const std::string typedHead = key + head;
    for (const std::string& modifier : words.modifiers) {
      const std::string next = modifier + "+";
      if (head.find(next) == std::string::npos) offer(typedHead + next);
    }
    for (const std::string& name : words.keys)
      offer(typedHead + name);
    return;
  }
  const std::vector<MouseConfig> states = MouseStates(walked);
  for (const ProfileKeyChoices& choices : ProfileKeyChoiceTable(states)) {
    if (choices.key + "=" != key) continue;
    for (const std::string& choice : choices.values)
      offer(key + choice);
  }
}

void CompleteValue(ValueKind kind, const std::string& typed, const Walked& walked, CompletionAnswer& answer) {
  Offer offer(typed, answer);
  switch (kind) {
    case ValueKind::file:
      answer.files = true;
      break;
    case ValueKind::setting:
      CompleteSetting(typed, walked, answer);
      break;
    case ValueKind::profile:
      for (const session::LibraryEntry& entry : session::ProfileLibrary().List())
        offer(entry.name);
      break;
    case ValueKind::application:
      for (std::string name : ApplicationCandidates(typed))
        offer(std::move(name));
      break;
    case ValueKind::none:
      break;
  }
}

// The positionals of command in order, and whether the last takes any number of words.
std::vector<const CLI::Option*> Positionals(const CLI::App& command) {
  std::vector<const CLI::Option*> positionals;
  for (const CLI::Option* option : command.get_options()) {
    if (!Hidden(*option) && !option->nonpositional()) positionals.push_back(option);
  }
  return positionals;
}

}  // namespace

std::vector<std::string> ApplicationCandidates(std::string_view typed) {
  return CompleteAppIds(typed);
}

CompletionAnswer Complete(const CLI::App& app, std::span<const std::string> words) {
  CompletionAnswer answer;
  const std::string typed = words.empty() ? std::string() : words.back();
  const Walked walked = Walk(app, words.empty() ? words : words.first(words.size() - 1));
  Offer offer(typed, answer);

  if (walked.pending != nullptr) {
    CompleteValue(ValueKindOf(*walked.pending, walked.path), typed, walked, answer);
    return answer;
  }
  if (typed.starts_with("-")) {
    // An option's value after "=".
    if (const std::size_t equals = typed.find('='); equals != std::string::npos) {
      if (const CLI::Option* option = FindOption(walked.command, typed)) {
        const std::string prefix = typed.substr(0, equals + 1);
        CompletionAnswer value;
        CompleteValue(ValueKindOf(*option, walked.path), typed.substr(equals + 1), walked, value);
        for (const std::string& word : value.words)
          answer.words.push_back(prefix + word);
        answer.files = value.files;
        answer.filePrefix = prefix;
      }
      return answer;
    }
    for (const CLI::Option* option : walked.command->get_options()) {
      if (Hidden(*option) || !option->nonpositional()) continue;
      for (const std::string& name : option->get_lnames()) {
        offer("--" + name);
        if (OptionalValue(*option)) offer("--" + name + "=");
      }
      for (const std::string& name : option->get_snames())
        offer("-" + name);
    }
    return answer;
  }
  if (walked.positionals == 0) {
    for (const CLI::App* sub : VisibleSubcommands(*walked.command))
      offer(sub->get_name());
  }
  const std::vector<const CLI::Option*> positionals = Positionals(*walked.command);
  const CLI::Option* positional = nullptr;
  if (walked.positionals < positionals.size()) {
    positional = positionals[walked.positionals];
  } else if (!positionals.empty() && positionals.back()->get_items_expected_max() > 1) {
    positional = positionals.back();
  }
  if (positional != nullptr) {
    CompleteValue(KindOfName(positional->get_name(true, false), walked.path), typed, walked, answer);
  }
  return answer;
}

void WriteCompletionAnswer(const CompletionAnswer& answer, std::ostream& out) {
  out << (answer.files ? "files " + answer.filePrefix : std::string("words")) << '\n';
  for (const std::string& word : answer.words)
    out << word << '\n';
}

}  // namespace qm4::cli
