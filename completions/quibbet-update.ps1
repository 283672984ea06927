# PowerShell completion for quibbet-update: options; after --remove, the
# store's modules, from the quibbet-lookup beside the command typed; else
# files and folders, as PowerShell completes them.
# Load it from your profile:  . path\to\quibbet-update.ps1
Register-ArgumentCompleter -Native -CommandName 'quibbet-update', 'quibbet-update.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $options = '-r', '--remove', '--prune', '--reindex', '--merge', '--replace', '-n', '--dry-run', '-q',
        '--quiet', '--wait', '-h', '--help', '--version'
    $program = $commandAst.CommandElements[0].ToString()
    $lookup = $program -replace 'quibbet-update(\.exe)?$', 'quibbet-lookup$1'
    $before = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.ToString() })

    $result = {
        param($text)
        # Quoted where PowerShell would read the name as something else; its
        # single quotes (the apostrophe and U+2018 to U+201B) doubled.
        $shown = if ($text -match '^[\w.\-\\:]+$') { $text } else {
            "'" + ($text -replace "(['\u2018\u2019\u201A\u201B])", '$1$1') + "'"
        }
        [System.Management.Automation.CompletionResult]::new($shown, $text, 'ParameterValue', $text)
    }

    if ($wordToComplete.StartsWith('-')) {
        $options | Where-Object { $_.StartsWith($wordToComplete) } | ForEach-Object { & $result $_ }
        return
    }
    # Within --remove's list: a -r or --remove came, and no other option since.
    $removing = $false
    foreach ($word in $before) {
        if ($word -eq '-r' -or $word -eq '--remove') { $removing = $true }
        elseif ($word.StartsWith('-')) { $removing = $false }
    }
    if ($removing) {
        @(& $lookup -1 --no-pager 2>$null) |
            Where-Object { $_.StartsWith($wordToComplete, [System.StringComparison]::Ordinal) } |
            ForEach-Object { & $result $_ }
        return
    }
    # Nothing offered: PowerShell completes files and folders itself.
}
