# bash completion for quibbet-lookup: options, then module names (and the
# qualified names of a module typed with its dot: Lists.s), then the names
# of the module before; -m's modules. And for quibbet-update: options,
# --remove's modules, else files. The names come from `quibbet-lookup -1`,
# run as typed, so they are those of the store the command line would read.
# This one file serves both commands, installed under both names.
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

# The modules, and the qualified names of each module the typed word
# begins with and a dot after it (Text.Util.w: Text.Util's names).
_quibbet_lookup_first_words() {  # program, typed
  local LC_ALL=C module name
  while IFS= read -r module; do
    printf '%s\n' "$module"
    [[ $2 == "$module".* ]] || continue
    while IFS= read -r name; do
      printf '%s\n' "$module.$name"
    done < <("$1" -1 --no-pager -- "$module" 2>/dev/null)
  done < <("$1" -1 --no-pager 2>/dev/null)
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

  local quote=
  [[ $cur == [\'\"]* ]] && quote=${cur:0:1}
  case $prev in
    -m | --module)
      mapfile -t COMPREPLY < <(_quibbet_lookup_matching "$quote" "$(_quibbet_lookup_dequote "$cur")" \
        "${words[0]}" -1 --no-pager)
      return
      ;;
    -s | --search | -k | --apropos | -w | --width | -n | --max-count) return ;;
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
    COMPREPLY=($(compgen -W '-s --search -m --module -k --apropos -i --interactive --check --html -1 -C
      -w --width -n --max-count --format --color --order --no-pager -h --help --version' -- "$cur"))
    return
  fi

  local i positional=() searching=
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -s | --search | -k | --apropos | -i | --interactive | --check | --html | --search=* | --apropos=* | --html=*)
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

  local typed
  typed=$(_quibbet_lookup_dequote "$cur")
  if [[ ${#positional[@]} -eq 0 ]]; then
    mapfile -t COMPREPLY < <(_quibbet_lookup_matching "$quote" "$typed" \
      _quibbet_lookup_first_words "${words[0]}" "$typed")
    return
  fi
  # A qualified name is a whole entry: nothing follows it.
  _quibbet_lookup_is_module "${positional[0]}" "${words[0]}" || return
  mapfile -t COMPREPLY < <(_quibbet_lookup_matching "$quote" "$typed" \
    "${words[0]}" -1 --no-pager -- "${positional[0]}")
}
complete -F _quibbet_lookup quibbet-lookup quibbet-lookup.exe

# quibbet-update: options; after --remove (until another option), the
# store's modules, from the quibbet-lookup beside the command typed; else
# files and directories.
_quibbet_update() {
  local cur prev words cword split
  _init_completion -s || return
  local LC_ALL=C
  [[ $prev == --wait ]] && return
  [[ $split == true ]] && return
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-r --remove --prune --reindex --merge --replace -n --dry-run -q
      --quiet --wait -h --help --version' -- "$cur"))
    return
  fi
  local i removing=
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -r | --remove) removing=1 ;;
      --wait) ((i++)) ;;
      -*) removing= ;;
    esac
  done
  if [[ -z $removing ]]; then
    _filedir
    return
  fi
  local quote=
  [[ $cur == [\'\"]* ]] && quote=${cur:0:1}
  mapfile -t COMPREPLY < <(_quibbet_lookup_matching "$quote" "$(_quibbet_lookup_dequote "$cur")" \
    "${words[0]%quibbet-update*}quibbet-lookup" -1 --no-pager)
}
complete -F _quibbet_update quibbet-update quibbet-update.exe
