# PowerShell completion for quibbet-lookup: options, then module names (and
# the qualified names of a module typed with its dot), then the names of the
# module before; -m's modules. From `quibbet-lookup -1` run as typed.
# Load it from your profile:  . path\to\quibbet-lookup.ps1
Register-ArgumentCompleter -Native -CommandName 'quibbet-lookup', 'quibbet-lookup.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $options = '-s', '--search', '-m', '--module', '-k', '--apropos', '-i', '--interactive', '--check', '--html', '-1', '-C',
        '-w', '--width', '-n', '--max-count', '--format=text', '--format=tsv', '--format=json', '--color=auto', '--color=always',
        '--color=never', '--order=relevance', '--order=listing', '--no-pager',
        '-h', '--help', '--version'
    $withValue = '-s', '--search', '-m', '--module', '-k', '--apropos', '-w', '--width', '-n', '--max-count', '--format',
        '--html'
    $searching = '-s', '--search', '-k', '--apropos', '-i', '--interactive', '--check', '--html'

    $program = $commandAst.CommandElements[0].ToString()
    $before = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } | ForEach-Object {
            # A quoted word as its value, the quotes taken away.
            if ($_ -is [System.Management.Automation.Language.StringConstantExpressionAst]) { $_.Value }
            else { $_.ToString() }
        })

    $result = {
        param($text)
        # Quoted where PowerShell would read the name as something else.
        # PowerShell takes the apostrophe and U+2018 to U+201B alike for a
        # single quote: every one of them is doubled inside the quotes.
        $shown = if ($text -match '^[\w.\-]+$') { $text } else {
            "'" + ($text -replace "(['\u2018\u2019\u201A\u201B])", '$1$1') + "'"
        }
        [System.Management.Automation.CompletionResult]::new($shown, $text, 'ParameterValue', $text)
    }

    if ($before.Count -gt 0 -and $before[-1] -eq '--html') {
        Get-ChildItem -Directory -Path "$wordToComplete*" -ErrorAction SilentlyContinue |
            ForEach-Object { & $result $_.Name }
        return
    }
    if ($before.Count -gt 0 -and ($before[-1] -eq '-m' -or $before[-1] -eq '--module')) {
        @(& $program -1 --no-pager 2>$null) |
            Where-Object { $_.StartsWith($wordToComplete, [System.StringComparison]::Ordinal) } |
            ForEach-Object { & $result $_ }
        return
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
    $modules = @(& $program -1 --no-pager 2>$null)
    $names = switch ($positional.Count) {
        # The modules, and the qualified names of a module typed with its
        # dot (Lists.s: Lists.sort).
        0 {
            $modules
            foreach ($module in $modules) {
                if ($wordToComplete.StartsWith("$module.", [System.StringComparison]::Ordinal)) {
                    & $program -1 --no-pager -- $module 2>$null | ForEach-Object { "$module.$_" }
                }
            }
        }
        # A qualified name is a whole entry: nothing follows it.
        1 { if ($modules -ccontains $positional[0]) { & $program -1 --no-pager -- $positional[0] 2>$null } }
        default { @() }
    }
    $names | Where-Object { $_.StartsWith($wordToComplete, [System.StringComparison]::Ordinal) } |
        ForEach-Object { & $result $_ }
}
