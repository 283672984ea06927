# fish completion for quibbet-lookup: options, then module names (and the
# qualified names of a module typed with its dot), then the names of the
# module before; -m's modules. From `quibbet-lookup -1` run as typed.

# The positional words before the cursor; nothing while searching.
function __quibbet_lookup_positional
    set -l tokens (commandline -opc)
    set -l words
    set -l skip 0
    for token in $tokens[2..]
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $token
            case -s --search -k --apropos -i --interactive --html
                return 1
            case --check '--search=*' '--apropos=*' '--html=*'
                return 1
            case -m --module -w --width -n --max-count --format --color --order
                set skip 1
            case '-*'
            case '*'
                set -a words $token
        end
    end
    for word in $words
        echo $word
    end
    return 0
end

# A TAB starts fish's description of a completion, and a line feed ends
# it: a name holding either cannot be offered as itself and is left out.
function __quibbet_lookup_names
    __quibbet_lookup_listed | string match -v -r '\t'
end

function __quibbet_lookup_listed
    set -l tokens (commandline -opc)
    set -l words (__quibbet_lookup_positional)
    or return
    switch (count $words)
        case 0
            # The modules, and the qualified names of a module typed with
            # its dot (Lists.s: Lists.sort).
            set -l typed (commandline -ct)
            for module in ($tokens[1] -1 --no-pager 2>/dev/null)
                echo $module
                if string match -q -- "$module.*" $typed
                    for name in ($tokens[1] -1 --no-pager -- $module 2>/dev/null)
                        echo $module.$name
                    end
                end
            end
        case 1
            # A qualified name is a whole entry: nothing follows it.
            contains -- $words[1] ($tokens[1] -1 --no-pager 2>/dev/null)
            or return
            $tokens[1] -1 --no-pager -- $words[1] 2>/dev/null
    end
end

complete -c quibbet-lookup -f -a '(__quibbet_lookup_names)'
complete -c quibbet-lookup -s s -l search -x -d 'Entries whose name matches PATTERN'
# -m's modules, whatever form the command line is in.
function __quibbet_lookup_modules
    set -l tokens (commandline -opc)
    $tokens[1] -1 --no-pager 2>/dev/null | string match -v -r '\t'
end

complete -c quibbet-lookup -s m -l module -x -a '(__quibbet_lookup_modules)' -d 'With --search or --apropos: modules containing PATTERN'
complete -c quibbet-lookup -s k -l apropos -x -d 'Entries whose text or name holds every WORD, best first'
complete -c quibbet-lookup -s i -l interactive -d 'A finder on the terminal, as you type'
complete -c quibbet-lookup -l check -d 'The store\'s faults'
complete -c quibbet-lookup -l html -x -a '(__fish_complete_directories)' -d 'The store as a web site in DIR'
complete -c quibbet-lookup -s 1 -d 'One name per line'
complete -c quibbet-lookup -s C -d 'Names packed into lines'
complete -c quibbet-lookup -s w -l width -x -d 'Width of packed lists'
complete -c quibbet-lookup -s n -l max-count -x -d 'The first N results only'
complete -c quibbet-lookup -l format -x -a 'text tsv json' -d 'Output format'
complete -c quibbet-lookup -l color -x -a 'auto always never' -d 'Mark the word found by -k'
complete -c quibbet-lookup -l order -x -a 'relevance listing' -d 'The order of -k'
complete -c quibbet-lookup -l no-pager -d 'Never page'
complete -c quibbet-lookup -s h -l help -d 'Usage'
complete -c quibbet-lookup -l version -d 'Version'
