# bash completion for qm4ctl. qm4ctl answers itself (`qm4ctl __complete WORD...`, from its own command table); this
# only passes it the words of the line, unquoted, and quotes its answers so that each stays one word.

# The word as bash will pass it to the program: quotes and backslashes taken away, nothing expanded or run.
_qm4ctl_unquote() {
  local text=$1 out='' c quote='' i
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=''; else out+=$c; fi
    elif [[ $c == '\' ]]; then
      ((i++))
      out+=${text:i:1}
    elif [[ -n $quote ]]; then
      if [[ $c == "$quote" ]]; then quote=''; else out+=$c; fi
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    else
      out+=$c
    fi
  done
  REPLY=$out
}

_qm4ctl() {
  local cur prev words cword
  _init_completion -n =: || return

  local -a args answer
  local i word
  for ((i = 1; i <= cword; i++)); do
    _qm4ctl_unquote "${words[i]}"
    args+=("$REPLY")
  done
  _qm4ctl_unquote "${words[0]}"
  mapfile -t answer < <("$REPLY" __complete "${args[@]}" 2>/dev/null)
  ((${#answer[@]})) || return 0
  local directive=${answer[0]}
  answer=("${answer[@]:1}")

  # Readline replaces only the text after the last word break ("=" or ":") of the word; the answers drop what stays.
  local breaks='' kept=''
  [[ $COMP_WORDBREAKS == *=* ]] && breaks+='='
  [[ $COMP_WORDBREAKS == *:* ]] && breaks+=':'
  [[ -n $breaks && $cur == *[$breaks]* ]] && kept=${cur%"${cur##*[$breaks]}"}
  _qm4ctl_unquote "$kept"
  kept=$REPLY

  COMPREPLY=()
  local quoted open=0
  for word in "${answer[@]}"; do
    [[ $word == *[=:+] ]] && open=1
    printf -v quoted '%q' "${word#"$kept"}"
    COMPREPLY+=("$quoted")
  done
  ((open)) && compopt -o nospace
  if [[ $directive == files* ]]; then
    local prefix=${directive#files}
    prefix=${prefix# }
    cur=${cur#"$prefix"}
    _filedir
  fi
  return 0
}
complete -F _qm4ctl qm4ctl
