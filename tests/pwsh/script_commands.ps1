using namespace System.Management.Automation.Language
# The scripts' fixed text: every script, for every folder name of the table,
# calls exactly the cmdlets it is meant to, by plain name (but for the one
# script block the answer scripts invoke), with parameters those cmdlets
# have, and makes no method calls, which Constrained Language would refuse
# on most types.
param([Parameter(Mandatory)][string]$Printer)
. "$PSScriptRoot/support.ps1"

$search = 'Get-ChildItem', 'Get-ItemProperty', 'Select-Object', 'Where-Object'
$expected = @{
    lookup  = $search + 'ForEach-Object'
    record  = $search + 'New-Item', 'Set-ItemProperty', 'Test-Path'
    version = 'ForEach-Object', 'Get-Item'
}

function Test-Commands([string]$Kind, [string]$Text, [string]$Where) {
    $parsed = Read-Script $Text
    Test-That ($parsed.Errors.Count -eq 0) { "$Where`: $(Format-ParseErrors $parsed)" }
    # & { ... }: the block whose output an answer script prints.
    $commands = @($parsed.Ast.FindAll({ param($n) $n -is [CommandAst] -and -not (
                    $n.InvocationOperator -eq [TokenKind]::Ampersand -and
                    $n.CommandElements.Count -eq 1 -and
                    $n.CommandElements[0] -is [ScriptBlockExpressionAst]) }, $true))
    $names = @($commands | ForEach-Object { $_.GetCommandName() } | Sort-Object -Unique -CaseSensitive)
    Test-That ((($names -join ',') -ceq (($expected[$Kind] | Sort-Object) -join ','))) { "$Where`: calls $($names -join ', ')" }
    foreach ($command in $commands) {
        $name = $command.GetCommandName()
        Test-That ($command.InvocationOperator -eq [TokenKind]::Unknown) { "$Where`: $name is not called by plain name" }
        $bound = [StaticParameterBinder]::BindCommand($command, $true)
        foreach ($problem in $bound.BindingExceptions.GetEnumerator()) {
            Test-That $false { "$Where`: $name $($problem.Key): $($problem.Value.BindingException.Message)" }
        }
    }
    $calls = @($parsed.Ast.FindAll({ param($n) $n -is [InvokeMemberExpressionAst] }, $true))
    Test-That ($calls.Count -eq 0) { "$Where`: calls methods $(($calls | ForEach-Object { $_.Extent.Text }) -join ', ')" }
}

$records = @(Read-Records $Printer 'table')
foreach ($record in $records) {
    if ($record[0] -eq 'lookup') {
        Test-Commands 'lookup' $record[1] 'lookup script'
    } elseif ($record[0] -eq 'row') {
        Test-Commands 'record' $record[3] "record script for '$($record[1])'"
        Test-Commands 'version' $record[5] "version script for '$($record[1])'"
    }
}

Complete 'script commands'
