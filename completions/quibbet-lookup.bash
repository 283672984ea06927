# bash completion for quibbet-lookup: options, then module names, then the
# names of the module before. The names come from `quibbet-lookup -1`, run
# as typed, so they are those of the store the command line would read.
# Names are matched and quoted here, never passed to compgen -W, which would
# expand them as shell words.
_quibbet_lookup() {
  local cur prev words cword
  _init_completion || return

  case $prev in
    -s | --search | -m | --module | -k | --apropos | -w | --width) return ;;
    --format)
      COMPREPLY=($(compgen -W 'text tsv json' -- "$cur"))
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-s --search -m --module -k --apropos --check -1 -C -w
      --width --format --no-pager -h --help --version' -- "$cur"))
    return
  fi

  local i positional=() searching=
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -s | --search | -k | --apropos | --check) searching=1 ;;&
      -s | --search | -m | --module | -k | --apropos | -w | --width | --format) ((i++)) ;;
      -*) ;;
      *) positional+=("${words[i]}") ;;
    esac
  done
  [[ -n $searching || ${#positional[@]} -gt 1 ]] && return

  local name quoted list=(-1 --no-pager)
  [[ ${#positional[@]} -eq 1 ]] && list+=(-- "${positional[0]}")
  while IFS= read -r name; do
    [[ $name == "$cur"* ]] || continue
    printf -v quoted '%q' "$name"
    COMPREPLY+=("$quoted")
  done < <("${words[0]}" "${list[@]}" 2>/dev/null)
}
complete -F _quibbet_lookup quibbet-lookup quibbet-lookup.exe
