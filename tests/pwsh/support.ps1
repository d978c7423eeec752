using namespace System.Management.Automation.Language
# Shared by the pwsh tier's checks (dot-sourced): reading the script
# printer's records, parsing, and counting failures.
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'

$script:Checks = 0
$script:Failed = 0
$script:Failures = [System.Collections.Generic.List[string]]::new()

# Runs the printer and returns its records: one array of decoded fields per
# line (each field is Base64 of UTF-8, so no text is touched on the way).
function Read-Records([string]$Printer, [string[]]$Arguments) {
    $lines = & $Printer @Arguments
    if ($LASTEXITCODE -ne 0) { throw "$Printer $Arguments exited with $LASTEXITCODE" }
    foreach ($line in $lines) {
        $fields = foreach ($field in $line -split "`t") {
            [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String($field))
        }
        , @($fields)
    }
}

# A text shown quoted, cut when long, with its control characters escaped.
function Show([string]$Text) {
    $shown = if ($Text.Length -gt 120) { $Text.Substring(0, 120) } else { $Text }
    $shown = [regex]::Replace($shown, '[\p{Cc}\u0085\u2028\u2029"\\]', {
            param($m) '\u{0:x4}' -f [int][char]$m.Value })
    if ($Text.Length -gt 120) { $shown += "… ($($Text.Length) characters)" }
    '"' + $shown + '"'
}

# Counts a check; the message (a script block, run only for the first
# failures) says what went wrong.
function Test-That([bool]$Condition, [scriptblock]$Message) {
    $script:Checks++
    if (-not $Condition -and $script:Failures.Count -lt 20) { $script:Failures.Add((& $Message)) }
    if (-not $Condition) { $script:Failed++ }
}

function Read-Script([string]$Text) {
    $tokens = $null
    $errors = $null
    $ast = [Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
    [pscustomobject]@{ Ast = $ast; Tokens = $tokens; Errors = @($errors) }
}

function Format-ParseErrors($Parsed) {
    ($Parsed.Errors | ForEach-Object { "$($_.ErrorId) at $($_.Extent.StartOffset)" }) -join '; '
}

# The node that stands as the argument of -Parameter of the one command named
# Command in the tree, or $null.
function Find-Argument([Ast]$Tree, [string]$Command, [string]$Parameter) {
    $commands = @($Tree.FindAll({ param($n) $n -is [CommandAst] -and $n.GetCommandName() -eq $Command }, $true))
    if ($commands.Count -ne 1) { return $null }
    $elements = $commands[0].CommandElements
    for ($i = 0; $i -lt $elements.Count - 1; $i++) {
        if ($elements[$i] -is [CommandParameterAst] -and $elements[$i].ParameterName -eq $Parameter) {
            return $elements[$i + 1]
        }
    }
    $null
}

# True when the node is one single-quoted string constant of exactly Value.
function Test-Literal($Node, [string]$Value) {
    $Node -is [StringConstantExpressionAst] -and
    $Node.StringConstantType -eq [StringConstantType]::SingleQuoted -and
    $Node.Value -ceq $Value
}

# The kinds of a parsed script's tokens in order: two scripts that differ only
# in what their literals hold have the same shape.
function Get-Shape($Parsed) {
    $Parsed.Tokens.Kind -join ' '
}

function Complete([string]$Name) {
    $failed = $script:Failed
    foreach ($failure in $script:Failures) { Write-Output "FAIL: $failure" }
    if ($failed -gt $script:Failures.Count) { Write-Output "… and $($failed - $script:Failures.Count) more" }
    Write-Output "${Name}: $($script:Checks - $failed) passed, $failed failed"
    if ($failed -ne 0 -or $script:Checks -eq 0) { exit 1 }
    exit 0
}
