# bash completion for quibbet-lookup: options, then module names, then the
# names of the module before. The names come from `quibbet-lookup -1`, run
# as typed, so they are those of the store the command line would read.
# Names are read and matched as bytes (a Latin-1 name is no character of
# the locale), quoted here and never passed to compgen -W, which would
# expand them as shell words; typed words are dequoted without eval.

# A word as typed, its quoting and backslashes taken away; nothing is run.
_quibbet_lookup_dequote() {
  local LC_ALL=C word=$1 out= quote= c i
  for ((i = 0; i < ${#word}; i++)); do
    c=${word:i:1}
    if [[ $quote == "'" ]]; then
      [[ $c == "'" ]] && quote= || out+=$c
    elif [[ $quote == '"' ]]; then
      if [[ $c == '"' ]]; then
        quote=
      elif [[ $c == '\' && ${word:i+1:1} == [\"\\\$\`] ]]; then
        out+=${word:i+1:1}
        ((i++))
      else
        out+=$c
      fi
    elif [[ $c == '$' && ${word:i+1:1} == "'" ]]; then
      # $'...', as %q writes a name holding a TAB: its escapes read by
      # printf's %b, which takes the same ones.
      local raw= piece
      for ((i += 2; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $c == '\' ]]; then
          if [[ ${word:i+1:1} == "'" ]]; then
            raw+="'"
          else
            raw+=${word:i:2}
          fi
          ((i++))
        elif [[ $c == "'" ]]; then
          break
        else
          raw+=$c
        fi
      done
      printf -v piece '%b' "$raw"
      out+=$piece
    elif [[ $c == "'" || $c == '"' ]]; then
      quote=$c
    elif [[ $c == '\' ]]; then
      out+=${word:i+1:1}
      ((i++))
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}

# The names of `program -1 ARGS...` that begin with the prefix, each quoted
# for the command line and ended by a line feed; read and matched as bytes.
# Inside a quote the user opened (' or "), a name is written as that quote
# takes it, for readline closes the quote itself: as it is in '...' (a name
# holding ' cannot stand there and is left out), with \ " $ ` escaped in
# "..."; outside, quoted with %q.
_quibbet_lookup_matching() {  # quote, prefix, program, arguments...
  local LC_ALL=C quote=$1 prefix=$2 name quoted
  shift 2
  while IFS= read -r name; do
    [[ $name == "$prefix"* ]] || continue
    if [[ $quote == "'" ]]; then
      [[ $name == *"'"* ]] && continue
      quoted=$name
    elif [[ $quote == '"' ]]; then
      quoted=${name//\\/\\\\}
      quoted=${quoted//\"/\\\"}
      quoted=${quoted//\$/\\\$}
      quoted=${quoted//\`/\\\`}
    elif [[ $name == *[!A-Za-z0-9._+@%,:/=$'\x80'-$'\xff'-]* ]]; then
      # Only ASCII signs mean anything to the shell: other bytes go in as
      # they are, anything else is quoted.
      printf -v quoted '%q' "$name"
    else
      quoted=$name
    fi
    printf '%s\n' "$quoted"
  done < <("$@" 2>/dev/null)
}

# Whether the word is a module of the store the command line reads.
_quibbet_lookup_is_module() {  # word, program
  local LC_ALL=C name
  while IFS= read -r name; do
    [[ $name == "$1" ]] && return 0
  done < <("$2" -1 --no-pager 2>/dev/null)
  return 1
}

_quibbet_lookup() {
  local cur prev words cword split
  _init_completion -s || return
  # Bytes from here on: under a UTF-8 locale, read would take the last byte
  # of a Latin-1 name for the start of a character and swallow the line
  # feed after it, hiding the next name.
  local LC_ALL=C

  case $prev in
    -s | --search | -m | --module | -k | --apropos | -w | --width | -n | --max-count) return ;;
    --html)
      _filedir -d
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W 'text tsv json' -- "$cur"))
      return
      ;;
    --color)
      COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
      return
      ;;
    --order)
      COMPREPLY=($(compgen -W 'relevance listing' -- "$cur"))
      return
      ;;
  esac
  [[ $split == true ]] && return
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-s --search -m --module -k --apropos --check --html -1 -C -w
      --width -n --max-count --format --color --order --no-pager -h --help --version' -- "$cur"))
    return
  fi

  local i positional=() searching=
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -s | --search | -k | --apropos | --check | --html | --search=* | --apropos=* | --html=*)
        searching=1
        ;;&
      -s | --search | -m | --module | -k | --apropos | -w | --width | -n | --max-count | --format | --color | --order | --html)
        ((i++))
        ;;
      -*) ;;
      *) positional+=("$(_quibbet_lookup_dequote "${words[i]}")") ;;
    esac
  done
  [[ -n $searching || ${#positional[@]} -gt 1 ]] && return

  local list=(-1 --no-pager)
  if [[ ${#positional[@]} -eq 1 ]]; then
    # A qualified name is a whole entry: nothing follows it.
    _quibbet_lookup_is_module "${positional[0]}" "${words[0]}" || return
    list+=(-- "${positional[0]}")
  fi
  local quote=
  [[ $cur == [\'\"]* ]] && quote=${cur:0:1}
  mapfile -t COMPREPLY < <(_quibbet_lookup_matching "$quote" "$(_quibbet_lookup_dequote "$cur")" \
    "${words[0]}" "${list[@]}")
}
complete -F _quibbet_lookup quibbet-lookup quibbet-lookup.exe
