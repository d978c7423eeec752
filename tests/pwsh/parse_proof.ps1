using namespace System.Management.Automation.Language
# Every script the engine builds, for every folder name of the table, parses
# with no errors and opens by setting UTF-8 output; the folder (or file)
# stands in it as one single-quoted string constant of exactly its text, and
# the script keeps the shape it has for a plain folder, so no name turns data
# into code.
param([Parameter(Mandatory)][string]$Printer)
. "$PSScriptRoot/support.ps1"

$displayName = 'Fendrake Tweaks'

# [Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false) opens
# every script: UTF-8 output with no byte-order mark, whatever the console's
# code page.
function Test-Utf8Output([Ast]$Tree, [string]$Where) {
    $first = $Tree.EndBlock.Statements[0]
    $left = if ($first -is [AssignmentStatementAst]) { $first.Left }
    $right = if ($first -is [AssignmentStatementAst] -and $first.Right -is [CommandExpressionAst]) {
        $first.Right.Expression
    }
    Test-That ($first -is [AssignmentStatementAst] -and $first.Operator -eq [TokenKind]::Equals -and
        $left -is [MemberExpressionAst] -and $left.Static -and
        $left.Expression.TypeName.GetReflectionType() -eq [Console] -and
        $left.Member.Value -ceq 'OutputEncoding' -and
        $right -is [InvokeMemberExpressionAst] -and $right.Static -and
        $right.Expression.TypeName.GetReflectionType() -eq [Text.UTF8Encoding] -and
        $right.Member.Value -ceq 'new' -and @($right.Arguments).Count -eq 1 -and
        $right.Arguments[0] -is [VariableExpressionAst] -and
        $right.Arguments[0].VariablePath.UserPath -ceq 'false') {
        "$Where`: the first statement $(Show $first.Extent.Text) does not set UTF-8 output without a byte-order mark"
    }
}

# $p = 'Fendrake Tweaks' comes next in every registry script.
function Test-DisplayName([Ast]$Tree, [string]$Where) {
    $second = $Tree.EndBlock.Statements[1]
    Test-That ($second -is [AssignmentStatementAst] -and
        $second.Left.VariablePath.UserPath -ceq 'p' -and
        $second.Right -is [CommandExpressionAst] -and
        (Test-Literal $second.Right.Expression $displayName)) { "$Where`: `$p is not the display name" }
}

$records = @(Read-Records $Printer 'table')
$lookup = Read-Script ($records | Where-Object { $_[0] -eq 'lookup' } | Select-Object -First 1)[1]
Test-That ($lookup.Errors.Count -eq 0) { "lookup script: $(Format-ParseErrors $lookup)" }
Test-Utf8Output $lookup.Ast 'lookup script'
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
    Test-Utf8Output $record.Ast $where
    Test-DisplayName $record.Ast $where
    $value = Find-Argument $record.Ast 'Set-ItemProperty' 'Value'
    Test-That (Test-Literal $value $folder) {
        "$where`: -Value is $(if ($value) { Show $value.Extent.Text } else { 'missing' }), not $(Show $folder)"
    }
    Test-That ((Get-Shape $record) -ceq $recordShape) { "$where`: the script's shape changed" }

    $version = Read-Script $versionText
    $where = "version script for '$label'"
    Test-That ($version.Errors.Count -eq 0) { "$where`: $(Format-ParseErrors $version)" }
    Test-Utf8Output $version.Ast $where
    $path = Find-Argument $version.Ast 'Get-Item' 'LiteralPath'
    Test-That (Test-Literal $path $file) {
        "$where`: -LiteralPath is $(if ($path) { Show $path.Extent.Text } else { 'missing' }), not $(Show $file)"
    }
    Test-That ((Get-Shape $version) -ceq $versionShape) { "$where`: the script's shape changed" }
}

Complete 'parse proof'
