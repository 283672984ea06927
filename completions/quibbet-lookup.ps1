# PowerShell completion for quibbet-lookup: options, then module names, then
# the names of the module before, from `quibbet-lookup -1` run as typed.
# Load it from your profile:  . path\to\quibbet-lookup.ps1
Register-ArgumentCompleter -Native -CommandName 'quibbet-lookup', 'quibbet-lookup.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $options = '-s', '--search', '-m', '--module', '-k', '--apropos', '--check', '-1', '-C',
        '-w', '--width', '--format=text', '--format=tsv', '--format=json', '--no-pager',
        '-h', '--help', '--version'
    $withValue = '-s', '--search', '-m', '--module', '-k', '--apropos', '-w', '--width', '--format'
    $searching = '-s', '--search', '-k', '--apropos', '--check'

    $program = $commandAst.CommandElements[0].ToString()
    $before = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object { $_.ToString() })

    $result = {
        param($text)
        # Quoted where PowerShell would read the name as something else.
        $shown = if ($text -match '^[\w.\-]+$') { $text } else { "'" + $text.Replace("'", "''") + "'" }
        [System.Management.Automation.CompletionResult]::new($shown, $text, 'ParameterValue', $text)
    }

    if ($wordToComplete.StartsWith('-')) {
        $options | Where-Object { $_.StartsWith($wordToComplete) } | ForEach-Object { & $result $_ }
        return
    }
    $positional = @()
    for ($i = 0; $i -lt $before.Count; $i++) {
        $word = $before[$i]
        if ($searching -contains $word) { return }
        if ($withValue -contains $word) { $i++; continue }
        if ($word.StartsWith('-')) { continue }
        $positional += $word
    }
    $names = switch ($positional.Count) {
        0 { & $program -1 --no-pager 2>$null }
        1 { & $program -1 --no-pager -- $positional[0] 2>$null }
        default { @() }
    }
    $names | Where-Object { $_.StartsWith($wordToComplete, [System.StringComparison]::Ordinal) } |
        ForEach-Object { & $result $_ }
}
