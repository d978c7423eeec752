using namespace System.Management.Automation.Language
# Every script the engine builds, for every folder name of the table, parses
# with no errors; the lookup and the version script run their text in a
# script block whose output the one ASCII printer prints; the folder (or
# file) stands in each as one single-quoted string constant of exactly its
# text, and the script keeps the shape it has for a plain folder, so no name
# turns data into code.
param([Parameter(Mandatory)][string]$Printer)
. "$PSScriptRoot/support.ps1"

$displayName = 'Fendrake Tweaks'

# & { <script> } | ForEach-Object { <printer> }: the one statement of a
# script whose answer is read. Gives the inner script's block, or $null.
function Get-PrintedBody([Ast]$Tree, [string]$Where) {
    $statements = @($Tree.EndBlock.Statements)
    $pipeline = if ($statements.Count -eq 1 -and $statements[0] -is [PipelineAst]) { $statements[0] }
    $elements = if ($pipeline) { @($pipeline.PipelineElements) } else { @() }
    $ok = $elements.Count -eq 2 -and $elements[0] -is [CommandAst] -and
        $elements[0].InvocationOperator -eq [TokenKind]::Ampersand -and
        @($elements[0].CommandElements).Count -eq 1 -and
        $elements[0].CommandElements[0] -is [ScriptBlockExpressionAst] -and
        $elements[1] -is [CommandAst] -and $elements[1].GetCommandName() -ceq 'ForEach-Object' -and
        @($elements[1].CommandElements).Count -eq 2 -and
        $elements[1].CommandElements[1] -is [ScriptBlockExpressionAst] -and
        $elements[1].CommandElements[1].Extent.Text -ceq $script:AsciiPrinter
    Test-That $ok { "$Where`: $(Show $Tree.Extent.Text) is not the script inside the ASCII printer" }
    if ($ok) { $elements[0].CommandElements[0].ScriptBlock } else { $null }
}

# $p = 'Fendrake Tweaks' opens every registry script.
function Test-DisplayName([Ast]$Tree, [string]$Where) {
    $first = if ($Tree) { $Tree.EndBlock.Statements[0] }
    Test-That ($first -is [AssignmentStatementAst] -and
        $first.Left.VariablePath.UserPath -ceq 'p' -and
        $first.Right -is [CommandExpressionAst] -and
        (Test-Literal $first.Right.Expression $displayName)) { "$Where`: `$p is not the display name" }
}

$records = @(Read-Records $Printer 'table')
$script:AsciiPrinter = ($records | Where-Object { $_[0] -eq 'printer' } | Select-Object -First 1)[1]
$lookup = Read-Script ($records | Where-Object { $_[0] -eq 'lookup' } | Select-Object -First 1)[1]
Test-That ($lookup.Errors.Count -eq 0) { "lookup script: $(Format-ParseErrors $lookup)" }
Test-DisplayName (Get-PrintedBody $lookup.Ast 'lookup script') 'lookup script'

$rows = @($records | Where-Object { $_[0] -eq 'row' })
Test-That ($rows.Count -ge 30) { "the table has $($rows.Count) rows" }
$plain = $rows | Where-Object { $_[1] -eq 'plain' } | Select-Object -First 1
$recordShape = Get-Shape (Read-Script $plain[3])
$versionShape = Get-Shape (Read-Script $plain[5])

foreach ($row in $rows) {
    $null, $label, $folder, $recordText, $file, $versionText = $row

    $record = Read-Script $recordText
    $where = "record script for '$label'"
    Test-That ($record.Errors.Count -eq 0) { "$where`: $(Format-ParseErrors $record)" }
    Test-DisplayName $record.Ast $where
    $value = Find-Argument $record.Ast 'Set-ItemProperty' 'Value'
    Test-That (Test-Literal $value $folder) {
        "$where`: -Value is $(if ($value) { Show $value.Extent.Text } else { 'missing' }), not $(Show $folder)"
    }
    Test-That ((Get-Shape $record) -ceq $recordShape) { "$where`: the script's shape changed" }

    $version = Read-Script $versionText
    $where = "version script for '$label'"
    Test-That ($version.Errors.Count -eq 0) { "$where`: $(Format-ParseErrors $version)" }
    $null = Get-PrintedBody $version.Ast $where
    $path = Find-Argument $version.Ast 'Get-Item' 'LiteralPath'
    Test-That (Test-Literal $path $file) {
        "$where`: -LiteralPath is $(if ($path) { Show $path.Extent.Text } else { 'missing' }), not $(Show $file)"
    }
    Test-That ((Get-Shape $version) -ceq $versionShape) { "$where`: the script's shape changed" }
}

Complete 'parse proof'
