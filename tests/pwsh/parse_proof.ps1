using namespace System.Management.Automation.Language
# Every script the engine builds, for every folder name of the table, parses
# with no errors; the folder (or file) stands in it as one single-quoted
# string constant of exactly its text, and the script keeps the shape it has
# for a plain folder, so no name turns data into code.
param([Parameter(Mandatory)][string]$Printer)
. "$PSScriptRoot/support.ps1"

$displayName = 'Fendrake Tweaks'

# $p = 'Fendrake Tweaks' opens every registry script.
function Test-DisplayName([Ast]$Tree, [string]$Where) {
    $first = $Tree.EndBlock.Statements[0]
    Test-That ($first -is [AssignmentStatementAst] -and
        $first.Left.VariablePath.UserPath -ceq 'p' -and
        $first.Right -is [CommandExpressionAst] -and
        (Test-Literal $first.Right.Expression $displayName)) { "$Where`: `$p is not the display name" }
}

$records = @(Read-Records $Printer 'table')
$lookup = Read-Script ($records | Where-Object { $_[0] -eq 'lookup' } | Select-Object -First 1)[1]
Test-That ($lookup.Errors.Count -eq 0) { "lookup script: $(Format-ParseErrors $lookup)" }
Test-DisplayName $lookup.Ast 'lookup script'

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
    $path = Find-Argument $version.Ast 'Get-Item' 'LiteralPath'
    Test-That (Test-Literal $path $file) {
        "$where`: -LiteralPath is $(if ($path) { Show $path.Extent.Text } else { 'missing' }), not $(Show $file)"
    }
    Test-That ((Get-Shape $version) -ceq $versionShape) { "$where`: the script's shape changed" }
}

Complete 'parse proof'
