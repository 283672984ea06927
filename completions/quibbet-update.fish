# fish completion for quibbet-update: options; after --remove, the store's
# modules, from the quibbet-lookup beside the command typed; else files.

# Whether the word before the cursor belongs to --remove's list: a -r or
# --remove came, and no other option since.
function __quibbet_update_removing
    set -l removing 1
    for token in (commandline -opc)[2..]
        switch $token
            case -r --remove
                set removing 0
            case '-*'
                set removing 1
        end
    end
    return $removing
end

function __quibbet_update_modules
    set -l program (commandline -opc)[1]
    string replace -r 'quibbet-update[^/\\\\]*$' 'quibbet-lookup' -- $program | read -l lookup
    $lookup -1 --no-pager 2>/dev/null | string match -v -r '\t'
end

complete -c quibbet-update -n __quibbet_update_removing -f -a '(__quibbet_update_modules)'
complete -c quibbet-update -s r -l remove -d 'Take modules out, delete their files'
complete -c quibbet-update -l prune -d 'Delete the entry files the index does not list'
complete -c quibbet-update -l reindex -d 'Make the index again from the entry files'
complete -c quibbet-update -l merge -d 'The entries given replace their namesakes; the others stay'
complete -c quibbet-update -l replace -d 'Replace each module whole, whatever it loses'
complete -c quibbet-update -s n -l dry-run -d 'Say what would change, change nothing'
complete -c quibbet-update -s q -l quiet -d 'Print no line per module'
complete -c quibbet-update -l wait -x -d 'How long to wait for another update'
complete -c quibbet-update -s h -l help -d 'Usage'
complete -c quibbet-update -l version -d 'Version'
