using namespace System.Management.Automation.Language
# Random texts heavy in quotes, $, backticks and line breaks, quoted by the
# engine: each literal parses on its own as exactly one single-quoted string
# constant whose value is the text.
param(
    [Parameter(Mandatory)][string]$Printer,
    [int]$Count = 3000,
    [int]$Seed = 12
)
. "$PSScriptRoot/support.ps1"

$records = @(Read-Records $Printer 'random', $Count, $Seed)
Test-That ($records.Count -eq $Count) { "the printer gave $($records.Count) of $Count texts" }
foreach ($record in $records) {
    $text, $literal = $record
    $parsed = Read-Script $literal
    $statements = $parsed.Ast.EndBlock.Statements
    $node = $null
    if ($statements.Count -eq 1 -and $statements[0] -is [PipelineAst] -and
        $statements[0].PipelineElements.Count -eq 1 -and
        $statements[0].PipelineElements[0] -is [CommandExpressionAst]) {
        $node = $statements[0].PipelineElements[0].Expression
    }
    Test-That ($parsed.Errors.Count -eq 0 -and (Test-Literal $node $text) -and
        $node.Extent.Text -ceq $literal) {
        $read = if ($node) { Show $node.Extent.Text } else { 'something else' }
        "seed $Seed, text $(Show $text): literal $(Show $literal) reads as $read $(Format-ParseErrors $parsed)"
    }
}

Complete 'random literals'
