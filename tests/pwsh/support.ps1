using namespace System.Management.Automation.Language
# Shared by the pwsh tier's checks (dot-sourced): reading the script
# printer's records, parsing, and counting failures.
Set-StrictMode -Version Latest
$ErrorActionPreference = 'Stop'

$script:Checks = 0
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

# A text shown with its control characters escaped, cut when long.
function Show([string]$Text) {
    $shown = ConvertTo-Json -Compress -InputObject $Text
    if ($shown.Length -gt 160) { $shown = $shown.Substring(0, 160) + "… ($($Text.Length) chars)" }
    $shown
}

function Test-That([bool]$Condition, [string]$What) {
    $script:Checks++
    if (-not $Condition) { $script:Failures.Add($What) }
}

function Read-Script([string]$Text) {
    $tokens = $null
    $errors = $null
    $ast = [Parser]::ParseInput($Text, [ref]$tokens, [ref]$errors)
    [pscustomobject]@{ Ast = $ast; Errors = @($errors) }
}

function Format-ParseErrors($Parsed) {
    ($Parsed.Errors | ForEach-Object { "$($_.ErrorId) at $($_.Extent.StartOffset)" }) -join '; '
}

# The node that stands as the argument of -Parameter of the one command named Command in
# the tree, or $null.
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

# Every node's type in tree order: two scripts that differ only in what their
# literals hold have the same shape.
function Get-Shape([Ast]$Tree) {
    ($Tree.FindAll({ $true }, $true) | ForEach-Object { $_.GetType().Name }) -join ' '
}

function Complete([string]$Name) {
    $failed = $script:Failures.Count
    foreach ($failure in $script:Failures) { Write-Output "FAIL: $failure" }
    Write-Output "${Name}: $($script:Checks - $failed) passed, $failed failed"
    if ($failed -ne 0 -or $script:Checks -eq 0) { exit 1 }
    exit 0
}
