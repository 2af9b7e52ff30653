// The completion scripts: a walk of the CLI11 command table into a small model, the profile codec's keys and values,
// and one engine per shell that reads the model's tables at completion time.
#include "cli/completion.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/profile.h"

namespace qm4::cli {

namespace {

// What a word completes to.
enum class ValueKind { none, file, setting, profile };

struct OptionEntry {
  std::vector<std::string> names;  // "--json", "-h"
  bool takesValue = false;         // the next word is its value
  bool optionalValue = false;      // a flag that takes a value only as --name=VALUE
  ValueKind kind = ValueKind::none;
};

// One command path ("" for the program, "profile use" for a nested one) and what may follow it.
struct CommandEntry {
  std::string path;
  std::vector<std::string> subcommands;
  std::vector<OptionEntry> options;
  std::vector<ValueKind> positionals;
  bool lastRepeats = false;  // the last positional takes any number of words
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

ValueKind KindOfName(const std::string& name, const std::string& path) {
  const std::string upper = Upper(name);
  if (upper.find("KEY=VALUE") != std::string::npos) return ValueKind::setting;
  if (upper.find("PROFILE") != std::string::npos) return ValueKind::profile;
  if (upper.find("NAME") != std::string::npos && path.rfind("profile", 0) == 0) return ValueKind::profile;
  if (upper.find("FILE") != std::string::npos) return ValueKind::file;
  return ValueKind::none;
}

void Walk(const CLI::App& app, const std::string& path, std::vector<CommandEntry>& model) {
  CommandEntry entry;
  entry.path = path;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty()) continue;  // hidden
    if (option->nonpositional()) {
      OptionEntry named;
      for (const std::string& name : option->get_lnames())
        named.names.push_back("--" + name);
      for (const std::string& name : option->get_snames())
        named.names.push_back("-" + name);
      // A flag declared as "--name{}" takes an optional value, which the help shows as [=FILE].
      named.optionalValue = option->get_name(false, true).find("{}") != std::string::npos;
      named.takesValue = !named.optionalValue && option->get_expected_max() != 0;
      if (named.optionalValue) {
        named.kind = ValueKind::file;
      } else if (named.takesValue) {
        named.kind = KindOfName(option->get_type_name() + " " + option->get_name(false, true), path);
      }
      entry.options.push_back(std::move(named));
    } else {
      entry.positionals.push_back(KindOfName(option->get_name(true, false), path));
      entry.lastRepeats = option->get_items_expected_max() > 1;
    }
  }
  const auto visible = [](const CLI::App* sub) { return !sub->get_disabled() && !sub->get_group().empty(); };
  for (const CLI::App* sub : app.get_subcommands(visible)) {
    entry.subcommands.push_back(sub->get_name());
  }
  model.push_back(entry);
  for (const CLI::App* sub : app.get_subcommands(visible))
    Walk(*sub, path.empty() ? sub->get_name() : path + " " + sub->get_name(), model);
}

// Words offered only when a shell can take them as typed: no quoting characters, no globs, no word breaks but the
// ones the engines handle. A space is allowed; each shell writes it in its own way. Key names such as ";" or "\\"
// are left out; they are typed in quotes.
bool Typable(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("_.:+/,- ").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

std::vector<std::string> TypableOnly(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  std::copy_if(words.begin(), words.end(), std::back_inserter(kept), Typable);
  return kept;
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Words joined by spaces; each single-quoted (none holds a quote), spaces in a word escaped for bash when asked.
std::string Words(const std::vector<std::string>& words, bool escapeSpaces) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "'" : " '") + (escapeSpaces ? Replace(word, " ", "\\ ") : word) + "'";
  return text;
}

// The keys as one case pattern of bash and zsh: "a|b|c".
std::string CasePattern(const std::vector<std::string>& keys) {
  std::string pattern;
  for (const std::string& key : keys)
    pattern += (pattern.empty() ? "" : "|") + key;
  return pattern;
}

std::string KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::file:
      return "file";
    case ValueKind::setting:
      return "setting";
    case ValueKind::profile:
      return "profile";
    case ValueKind::none:
      break;
  }
  return "none";
}

// The codec's tables as the engines read them.
struct Data {
  std::vector<CommandEntry> commands;
  std::vector<std::string> keys;
  // Value lists, each with the keys that take it (keys without values are left out).
  std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> valueGroups;
  std::vector<std::string> functionKeys;  // keys whose value is a button function
  ProfileFunctionWords functionWords;
};

Data Collect(const CLI::App& app) {
  Data data;
  Walk(app, "", data.commands);
  std::map<std::vector<std::string>, std::size_t> groupOf;
  for (const ProfileKeyChoices& choices : ProfileKeyChoiceTable()) {
    data.keys.push_back(choices.key);
    if (choices.key.size() > 9 && choices.key.ends_with(".function")) data.functionKeys.push_back(choices.key);
    const std::vector<std::string> values = TypableOnly(choices.values);
    if (values.empty()) continue;
    const auto [it, added] = groupOf.emplace(values, data.valueGroups.size());
    if (added) data.valueGroups.push_back({values, {}});
    data.valueGroups[it->second].second.push_back(choices.key);
  }
  data.functionWords = ProfileFunctionWordTable();
  data.functionWords.functions = TypableOnly(data.functionWords.functions);
  data.functionWords.keys = TypableOnly(data.functionWords.keys);
  return data;
}

std::vector<std::string> OptionWords(const CommandEntry& command) {
  std::vector<std::string> words;
  for (const OptionEntry& option : command.options) {
    for (const std::string& name : option.names) {
      words.push_back(name);
      if (option.optionalValue && name.starts_with("--")) words.push_back(name + "=");
    }
  }
  return words;
}

std::vector<std::string> PositionalWords(const CommandEntry& command) {
  std::vector<std::string> words;
  for (ValueKind kind : command.positionals)
    words.push_back(KindName(kind));
  if (command.lastRepeats && !words.empty()) words.back() += "+";
  return words;
}

// The option words of each command whose value follows as its own word or after "=", with the value's kind.
std::vector<std::pair<std::string, std::string>> ValueOptions(const CommandEntry& command) {
  std::vector<std::pair<std::string, std::string>> result;
  for (const OptionEntry& option : command.options) {
    if (!option.takesValue && !option.optionalValue) continue;
    for (const std::string& name : option.names)
      result.emplace_back(name, (option.optionalValue ? "=" : "") + KindName(option.kind));
  }
  return result;
}

// The same as "OPTION KIND" words.
std::vector<std::string> ValueOptionEntries(const CommandEntry& command) {
  std::vector<std::string> entries;
  for (const auto& [name, kind] : ValueOptions(command)) {
    std::string entry = name;
    entry += ' ';
    entry += kind;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The word lists bash and zsh complete from, as shell arrays; escapeSpaces as for Words, for the function words.
void WriteWordArrays(std::ostream& out, const Data& data, bool escapeSpaces) {
  out << "_qm4ctl_keys=(" << Words(data.keys, false) << ")\n";
  out << "_qm4ctl_function_keys=(" << Words(data.functionKeys, false) << ")\n";
  out << "_qm4ctl_functions=(" << Words(data.functionWords.functions, escapeSpaces) << ")\n";
  out << "_qm4ctl_function_prefixes=(" << Words(data.functionWords.valuePrefixes, escapeSpaces) << ")\n";
  out << "_qm4ctl_modifiers=(" << Words(data.functionWords.modifiers, escapeSpaces) << ")\n";
  out << "_qm4ctl_key_names=(" << Words(data.functionWords.keys, escapeSpaces) << ")\n";
}

// ---- bash

constexpr std::string_view kBashEngine = R"BASH(
_qm4ctl_profiles() {
  local dir=${XDG_CONFIG_HOME:-$HOME/.config}/qm4-config/profiles file
  [[ -d $dir ]] || return 0
  for file in "$dir"/*.json; do
    [[ -f $file ]] || continue
    file=${file##*/}
    printf '%s\n' "${file%.json}"
  done
}

# Adds the words of the remaining arguments that start with the current text to COMPREPLY, as typed (no expansion).
_qm4ctl_offer() {
  local prefix=$1 typed=$2 word
  shift 2
  for word in "$@"; do
    [[ $prefix$word == "$typed"* ]] && COMPREPLY+=("$prefix$word")
  done
}

# A setting: KEY= first, then the key's values; button functions as kind:name, keys after any modifiers.
_qm4ctl_setting() {
  local cur=$1 key value head rest modifier values=()
  if [[ $cur != *=* ]]; then
    _qm4ctl_offer '' "$cur" "${_qm4ctl_keys[@]/%/=}"
    compopt -o nospace
    return
  fi
  key=${cur%%=*}
  value=${cur#*=}
  if [[ " ${_qm4ctl_function_keys[*]} " == *" $key "* ]]; then
    if [[ $value == key:* ]]; then
      head=key:
      rest=${value#key:}
      while [[ $rest == *+* ]]; do
        modifier=${rest%%+*}
        [[ " ${_qm4ctl_modifiers[*]} " == *" $modifier "* ]] || break
        head+=$modifier+
        rest=${rest#*+}
      done
      local unused=()
      for modifier in "${_qm4ctl_modifiers[@]}"; do
        [[ $head == *"$modifier+"* ]] || unused+=("$modifier+")
      done
      _qm4ctl_offer "$key=$head" "$cur" "${unused[@]}"
      [[ ${#COMPREPLY[@]} -gt 0 ]] && compopt -o nospace
      _qm4ctl_offer "$key=$head" "$cur" "${_qm4ctl_key_names[@]}"
    else
      _qm4ctl_offer "$key=" "$cur" "${_qm4ctl_functions[@]}"
      local before=${#COMPREPLY[@]}
      _qm4ctl_offer "$key=" "$cur" "${_qm4ctl_function_prefixes[@]}"
      [[ ${#COMPREPLY[@]} -gt $before ]] && compopt -o nospace
    fi
  else
    _qm4ctl_values "$key"
    _qm4ctl_offer "$key=" "$cur" "${values[@]}"
  fi
}

_qm4ctl() {
  local cur prev words cword
  _init_completion -n =: || return

  # The command path and the count of positional words so far; an option that takes a value skips its word.
  local path='' i word count=0 skip=0 kinds=() subs=() opts=() expect='' value_options=()
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if ((skip)); then
      skip=0
      continue
    fi
    if [[ $word == -* ]]; then
      _qm4ctl_value_options "$path"
      local entry
      for entry in "${value_options[@]}"; do
        [[ $word == "${entry%% *}" && ${entry#* } != =* ]] && skip=1
      done
      continue
    fi
    _qm4ctl_subcommands "$path"
    if ((count == 0)) && [[ " ${subs[*]} " == *" $word "* ]]; then
      path=${path:+$path }$word
      continue
    fi
    ((count++))
  done

  COMPREPLY=()
  _qm4ctl_value_options "$path"
  local entry
  for entry in "${value_options[@]}"; do
    if [[ $prev == "${entry%% *}" && ${entry#* } != =* ]]; then
      expect=${entry#* }
    elif [[ ${entry#* } == =* && $cur == "${entry%% *}="* ]]; then
      expect=${entry#* =}
      cur=${cur#*=}
    fi
  done

  if [[ -z $expect && $cur == -* ]]; then
    _qm4ctl_options "$path"
    _qm4ctl_offer '' "$cur" "${opts[@]}"
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
  elif [[ -z $expect ]]; then
    _qm4ctl_positionals "$path"
    if ((count < ${#kinds[@]})); then
      expect=${kinds[count]%+}
    elif ((${#kinds[@]} > 0)) && [[ ${kinds[-1]} == *+ ]]; then
      expect=${kinds[-1]%+}
    fi
    if ((count == 0)); then
      _qm4ctl_subcommands "$path"
      _qm4ctl_offer '' "$cur" "${subs[@]}"
    fi
  fi

  case $expect in
    file) _filedir ;;
    profile)
      local names
      mapfile -t names < <(_qm4ctl_profiles)
      _qm4ctl_offer '' "$cur" "${names[@]}"
      ;;
    setting) _qm4ctl_setting "$cur" ;;
  esac

  # Readline replaces only the text after the last word break ("=" or ":") of the word; drop what stays.
  local breaks=''
  [[ $COMP_WORDBREAKS == *=* ]] && breaks+='='
  [[ $COMP_WORDBREAKS == *:* ]] && breaks+=':'
  if [[ -n $breaks && $expect != file && $cur == *[$breaks]* ]]; then
    local kept=${cur%"${cur##*[$breaks]}"}
    COMPREPLY=("${COMPREPLY[@]#"$kept"}")
  fi
  return 0
}
complete -F _qm4ctl qm4ctl
)BASH";

void WriteBash(const Data& data, std::ostream& out) {
  out << "# bash completion for qm4ctl: generated from qm4ctl's command table and the profile codec. Do not edit.\n\n";
  out << "_qm4ctl_subcommands() {\n  case $1 in\n";
  for (const CommandEntry& command : data.commands)
    out << "    '" << command.path << "') subs=(" << Words(command.subcommands, false) << ") ;;\n";
  out << "    *) subs=() ;;\n  esac\n}\n\n";
  out << "_qm4ctl_options() {\n  case $1 in\n";
  for (const CommandEntry& command : data.commands)
    out << "    '" << command.path << "') opts=(" << Words(OptionWords(command), false) << ") ;;\n";
  out << "    *) opts=() ;;\n  esac\n}\n\n";
  out << "# \"OPTION KIND\": the option's value follows as the next word; \"OPTION =KIND\": only after \"=\".\n";
  out << "_qm4ctl_value_options() {\n  case $1 in\n";
  for (const CommandEntry& command : data.commands) {
    const std::vector<std::string> entries = ValueOptionEntries(command);
    out << "    '" << command.path << "') value_options=(" << Words(entries, false) << ") ;;\n";
  }
  out << "    *) value_options=() ;;\n  esac\n}\n\n";
  out << "# The kinds of the positional words; \"+\" marks one that repeats.\n";
  out << "_qm4ctl_positionals() {\n  case $1 in\n";
  for (const CommandEntry& command : data.commands)
    out << "    '" << command.path << "') kinds=(" << Words(PositionalWords(command), false) << ") ;;\n";
  out << "    *) kinds=() ;;\n  esac\n}\n\n";
  out << "_qm4ctl_values() {\n  case $1 in\n";
  for (const auto& [values, keys] : data.valueGroups)
    out << "    " << CasePattern(keys) << ")\n      values=(" << Words(values, true) << ") ;;\n";
  out << "  esac\n}\n\n";
  WriteWordArrays(out, data, true);
  out << kBashEngine;
}

// ---- zsh

constexpr std::string_view kZshEngine = R"ZSH(
_qm4ctl_profiles() {
  local dir=${XDG_CONFIG_HOME:-$HOME/.config}/qm4-config/profiles
  local -a files
  files=($dir/*.json(N:t:r))
  compadd -a files
}

_qm4ctl_setting() {
  local key head rest modifier
  local -a values
  if ! compset -P '*='; then
    compadd -S '=' -a _qm4ctl_keys
    return
  fi
  key=${IPREFIX%=}
  if (( ${_qm4ctl_function_keys[(Ie)$key]} )); then
    if compset -P 'key:'; then
      rest=$PREFIX
      head=''
      while [[ $rest == *+* ]]; do
        modifier=${rest%%+*}
        (( ${_qm4ctl_modifiers[(Ie)$modifier]} )) || break
        head+=$modifier+
        rest=${rest#*+}
      done
      compset -P "${(b)head}"
      local -a unused
      for modifier in $_qm4ctl_modifiers; do
        [[ $head == *$modifier+* ]] || unused+=($modifier+)
      done
      compadd -S '' -a -- unused
      compadd -a -- _qm4ctl_key_names
    else
      compadd -a -- _qm4ctl_functions
      compadd -S '' -a -- _qm4ctl_function_prefixes
    fi
    return
  fi
  _qm4ctl_values $key
  compadd -a -- values
}

_qm4ctl() {
  local cmdpath='' word count=0 skip=0 i expect='' entry
  local -a subs opts kinds value_options
  for (( i = 2; i < CURRENT; i++ )); do
    word=${words[i]}
    if (( skip )); then
      skip=0
      continue
    fi
    if [[ $word == -* ]]; then
      _qm4ctl_value_options "$cmdpath"
      for entry in $value_options; do
        [[ $word == ${entry%% *} && ${entry#* } != [=]* ]] && skip=1
      done
      continue
    fi
    _qm4ctl_subcommands "$cmdpath"
    if (( count == 0 && ${subs[(Ie)$word]} )); then
      cmdpath=${cmdpath:+$cmdpath }$word
      continue
    fi
    (( count++ ))
  done

  _qm4ctl_value_options "$cmdpath"
  for entry in $value_options; do
    if [[ ${words[CURRENT-1]} == ${entry%% *} && ${entry#* } != [=]* ]]; then
      expect=${entry#* }
    elif [[ ${entry#* } == [=]* && $PREFIX == ${entry%% *}=* ]]; then
      expect=${entry#* =}
      compset -P '*='
    fi
  done

  if [[ -z $expect && $PREFIX == -* ]]; then
    _qm4ctl_options "$cmdpath"
    compadd -a -- opts
    return
  fi
  if [[ -z $expect ]]; then
    _qm4ctl_positionals "$cmdpath"
    if (( count < ${#kinds} )); then
      expect=${kinds[count+1]%+}
    elif (( ${#kinds} > 0 )) && [[ ${kinds[-1]} == *+ ]]; then
      expect=${kinds[-1]%+}
    fi
    if (( count == 0 )); then
      _qm4ctl_subcommands "$cmdpath"
      compadd -a -- subs
    fi
  fi
  case $expect in
    file) _files ;;
    profile) _qm4ctl_profiles ;;
    setting) _qm4ctl_setting ;;
  esac
}

_qm4ctl "$@"
)ZSH";

void WriteCaseFunction(std::ostream& out, const std::string& name, const std::string& variable,
                       const std::vector<std::pair<std::string, std::string>>& branches) {
  out << name << "() {\n  case $1 in\n";
  for (const auto& [pattern, words] : branches)
    out << "    " << pattern << ") " << variable << "=(" << words << ") ;;\n";
  out << "    *) " << variable << "=() ;;\n  esac\n}\n\n";
}

void WriteZsh(const Data& data, std::ostream& out) {
  out << "#compdef qm4ctl\n";
  out << "# zsh completion for qm4ctl: generated from qm4ctl's command table and the profile codec. Do not edit.\n\n";
  std::vector<std::pair<std::string, std::string>> subs, opts, valueOptions, kinds, values;
  for (const CommandEntry& command : data.commands) {
    const std::string pattern = "'" + command.path + "'";
    subs.emplace_back(pattern, Words(command.subcommands, false));
    opts.emplace_back(pattern, Words(OptionWords(command), false));
    const std::vector<std::string> entries = ValueOptionEntries(command);
    valueOptions.emplace_back(pattern, Words(entries, false));
    kinds.emplace_back(pattern, Words(PositionalWords(command), false));
  }
  for (const auto& [list, keys] : data.valueGroups)
    values.emplace_back("(" + CasePattern(keys) + ")", Words(list, false));
  WriteCaseFunction(out, "_qm4ctl_subcommands", "subs", subs);
  WriteCaseFunction(out, "_qm4ctl_options", "opts", opts);
  WriteCaseFunction(out, "_qm4ctl_value_options", "value_options", valueOptions);
  WriteCaseFunction(out, "_qm4ctl_positionals", "kinds", kinds);
  WriteCaseFunction(out, "_qm4ctl_values", "values", values);
  WriteWordArrays(out, data, false);
  out << kZshEngine;
}

// ---- fish

constexpr std::string_view kFishEngine = R"FISH(
function __qm4ctl_offer --description 'The words that start with the typed text, with a prefix'
    set -l prefix $argv[1]
    set -l typed $argv[2]
    for word in $argv[3..-1]
        if string match -q -- "$typed*" "$prefix$word"
            printf '%s\n' "$prefix$word"
        end
    end
end

function __qm4ctl_setting
    set -l cur $argv[1]
    if not string match -q -- '*=*' $cur
        __qm4ctl_offer '' $cur (printf '%s=\n' $__qm4ctl_keys)
        return
    end
    set -l key (string split -m 1 -- '=' $cur)[1]
    set -l value (string split -m 1 -- '=' $cur)[2]
    if contains -- $key $__qm4ctl_function_keys
        if string match -q -- 'key:*' $value
            set -l head key:
            set -l rest (string sub -s 5 -- $value)
            while string match -q -- '*+*' $rest
                set -l modifier (string split -m 1 -- '+' $rest)[1]
                contains -- $modifier $__qm4ctl_modifiers; or break
                set head "$head$modifier+"
                set rest (string split -m 1 -- '+' $rest)[2]
            end
            set -l unused
            for modifier in $__qm4ctl_modifiers
                string match -q -- "*$modifier+*" $head; or set -a unused "$modifier+"
            end
            __qm4ctl_offer "$key=$head" $cur $unused $__qm4ctl_key_names
        else
            __qm4ctl_offer "$key=" $cur $__qm4ctl_functions $__qm4ctl_function_prefixes
        end
        return
    end
    __qm4ctl_offer "$key=" $cur (__qm4ctl_values $key)
end

function __qm4ctl_complete
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    set -l path ''
    set -l count 0
    set -l skip 0
    for word in $tokens[2..-1]
        if test $skip -eq 1
            set skip 0
            continue
        end
        if string match -q -- '-*' $word
            for entry in (__qm4ctl_value_options $path)
                set -l parts (string split ' ' -- $entry)
                if test "$word" = "$parts[1]"; and not string match -q -- '=*' $parts[2]
                    set skip 1
                end
            end
            continue
        end
        if test $count -eq 0; and contains -- $word (__qm4ctl_subcommands $path)
            set path (string trim -- "$path $word")
            continue
        end
        set count (math $count + 1)
    end

    set -l expect ''
    set -l prefix ''
    set -l prev ''
    test (count $tokens) -gt 1; and set prev $tokens[-1]
    for entry in (__qm4ctl_value_options $path)
        set -l parts (string split ' ' -- $entry)
        if test "$prev" = "$parts[1]"; and not string match -q -- '=*' $parts[2]
            set expect $parts[2]
        else if string match -q -- '=*' $parts[2]; and string match -q -- "$parts[1]=*" $cur
            set expect (string sub -s 2 -- $parts[2])
            set prefix "$parts[1]="
        end
    end

    if test -z "$expect"; and string match -q -- '-*' $cur
        __qm4ctl_offer '' $cur (__qm4ctl_options $path)
        return
    end
    if test -z "$expect"
        set -l kinds (__qm4ctl_positionals $path)
        if test $count -lt (count $kinds)
            set expect (string trim -r -c + -- $kinds[(math $count + 1)])
        else if test (count $kinds) -gt 0; and string match -q -- '*+' $kinds[-1]
            set expect (string trim -r -c + -- $kinds[-1])
        end
        if test $count -eq 0
            __qm4ctl_offer '' $cur (__qm4ctl_subcommands $path)
        end
    end
    switch $expect
        case file
            __fish_complete_path (string sub -s (math (string length -- "$prefix") + 1) -- $cur) | string replace -r -- '^' "$prefix"
        case profile
            set -l dir $HOME/.config
            set -q XDG_CONFIG_HOME; and set dir $XDG_CONFIG_HOME
            set -l names
            for file in $dir/qm4-config/profiles/*.json
                set -a names (basename $file .json)
            end
            __qm4ctl_offer '' $cur $names
        case setting
            __qm4ctl_setting $cur
    end
end

complete -c qm4ctl -f -a '(__qm4ctl_complete)'
)FISH";

void WriteFishSwitch(std::ostream& out, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& branches) {
  out << "function " << name << "\n    switch \"$argv[1]\"\n";
  for (const auto& [patterns, words] : branches) {
    out << "        case " << patterns << "\n";
    if (!words.empty()) out << "            printf '%s\\n' " << words << "\n";
  }
  out << "    end\nend\n\n";
}

void WriteFish(const Data& data, std::ostream& out) {
  out << "# fish completion for qm4ctl: generated from qm4ctl's command table and the profile codec. Do not edit.\n\n";
  std::vector<std::pair<std::string, std::string>> subs, opts, valueOptions, kinds, values;
  for (const CommandEntry& command : data.commands) {
    const std::string pattern = "'" + command.path + "'";
    subs.emplace_back(pattern, Words(command.subcommands, false));
    opts.emplace_back(pattern, Words(OptionWords(command), false));
    const std::vector<std::string> entries = ValueOptionEntries(command);
    valueOptions.emplace_back(pattern, Words(entries, false));
    kinds.emplace_back(pattern, Words(PositionalWords(command), false));
  }
  for (const auto& [list, keys] : data.valueGroups)
    values.emplace_back(Words(keys, false), Words(list, false));
  WriteFishSwitch(out, "__qm4ctl_subcommands", subs);
  WriteFishSwitch(out, "__qm4ctl_options", opts);
  WriteFishSwitch(out, "__qm4ctl_value_options", valueOptions);
  WriteFishSwitch(out, "__qm4ctl_positionals", kinds);
  WriteFishSwitch(out, "__qm4ctl_values", values);
  out << "set -g __qm4ctl_keys " << Words(data.keys, false) << "\n";
  out << "set -g __qm4ctl_function_keys " << Words(data.functionKeys, false) << "\n";
  out << "set -g __qm4ctl_functions " << Words(data.functionWords.functions, false) << "\n";
  out << "set -g __qm4ctl_function_prefixes " << Words(data.functionWords.valuePrefixes, false) << "\n";
  out << "set -g __qm4ctl_modifiers " << Words(data.functionWords.modifiers, false) << "\n";
  out << "set -g __qm4ctl_key_names " << Words(data.functionWords.keys, false) << "\n";
  out << kFishEngine;
}

}  // namespace

bool WriteCompletionScript(const CLI::App& app, std::string_view shell, std::ostream& out) {
  const Data data = Collect(app);
  if (shell == "bash") {
    WriteBash(data, out);
  } else if (shell == "zsh") {
    WriteZsh(data, out);
  } else if (shell == "fish") {
    WriteFish(data, out);
  } else {
    return false;
  }
  return true;
}

}  // namespace qm4::cli
