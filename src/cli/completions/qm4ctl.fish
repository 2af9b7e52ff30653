# fish completion for qm4ctl. qm4ctl answers itself (`qm4ctl __complete WORD...`, from its own command table); this
# only passes it the words of the line, unquoted; fish quotes the answers it inserts.

function __qm4ctl_complete
    set -l tokens (commandline -opc)
    set -l cur (commandline -ct)
    set -l typed (string unescape -- $cur); or set typed $cur
    set -l answer ($tokens[1] __complete $tokens[2..-1] "$typed" 2>/dev/null)
    test (count $answer) -gt 0; or return
    set -l directive $answer[1]
    set -e answer[1]
    test (count $answer) -gt 0; and printf '%s\n' $answer
    if string match -q -- 'files*' $directive
        set -l prefix (string replace -r -- '^files ?' '' $directive)
        __fish_complete_path (string sub -s (math (string length -- "$prefix") + 1) -- $typed) | string replace -r -- '^' "$prefix"
    end
end

complete -c qm4ctl -f -a '(__qm4ctl_complete)'
