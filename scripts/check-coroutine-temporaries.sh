#!/usr/bin/env bash
# Refuses, in src/, tests/ and server/, the temporaries GCC 12 destroys twice when a co_await expression makes
# them: a lambda that captures anything by value but this, a braced temporary (Change { ... }, f({ ... })), and a
# conditional expression (a ? b : c), whose class-type result GCC copies and destroys once too often. Clang
# compiles the same code correctly, so only a GCC build shows the fault, as a crash or a corrupt heap far from its
# cause. The mend is to name the value in a statement of its own before the co_await:
#     auto body = [self, id](ScreenAction &action) -> QCoro::Task<void> { ... };
#     co_await runAction(std::move(body));
# Each refusal is printed as "path:line: reason". Exits 1 when anything is refused, 0 otherwise.
# Plain bash and perl (perl-base comes with every Debian system): it runs before anything is built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(grep -rlE --include='*.cpp' --include='*.h' 'co_(await|return)' src tests server | sort)
[ ${#files[@]} -gt 0 ] || exit 0

exec perl -e '
use strict;
use warnings;
my $refused = 0;
my $parens = qr/(\((?:[^()]++|(?-1))*\))/;
for my $path (@ARGV) {
    open(my $in, "<", $path) or die "$path: $!";
    local $/;
    my $code = <$in>;
    close($in);
    # Comments, strings and character literals out, lines kept.
    $code =~ s{//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'"'"'(?:\\.|[^'"'"'\\\n])'"'"'}{
        my $t = $&; (substr($t, 0, 1) eq "/") ? ($t =~ tr/\n//cdr) : "\"\"" }gse;
    while ($code =~ /\bco_await\b/g) {
        my $at = $-[0];
        # The statement: back to the last ; { or }, on to the ; that ends it outside brackets.
        my $start = 0;
        for my $mark (";", "{", "}") {
            my $p = rindex($code, $mark, $at);
            $start = $p + 1 if $p + 1 > $start;
        }
        my ($i, $depth) = (pos($code), 0);
        while ($i < length($code)) {
            my $c = substr($code, $i, 1);
            if ($c =~ /[([{]/) { $depth++ }
            elsif ($c =~ /[)\]}]/) { last if $depth == 0; $depth-- }
            elsif ($c eq ";" && $depth == 0) { last }
            $i++;
        }
        my $statement = substr($code, $start, $i - $start);
        my $line = 1 + (substr($code, 0, $at) =~ tr/\n//);
        # Lambda bodies in the statement are statements of their own: only their introducers count here.
        my @reasons;
        my $outer = $statement;
        while ($outer =~ /\[([^\[\]]*)\]\s*(?:$parens\s*)?(?:mutable\s*)?(?:->[^{;]*)?(\{(?:[^{}]++|(?-1))*\})/g) {
            my @captures = grep { $_ ne "" && $_ ne "this" && $_ !~ /^&/ } map { s/^\s+|\s+$//gr } split(/,/, $1);
            push @reasons, "a lambda capturing " . join(", ", @captures) if @captures;
        }
        $outer =~ s/\[[^\[\]]*\]\s*(?:$parens\s*)?(?:mutable\s*)?(?:->[^{;]*)?(\{(?:[^{}]++|(?-1))*\})/[]{}/g;
        push @reasons, "a braced temporary" if $outer =~ /\b[A-Z]\w*(?:::\w+)*(?:<[^<>;]*>)?\s*\{|[(,]\s*\{/;
        push @reasons, "a conditional expression" if ($outer =~ s/:://gr) =~ /\?/;
        for my $reason (@reasons) {
            print "$path:$line: $reason in a co_await expression: GCC 12 destroys it twice; name it first\n";
            $refused = 1;
        }
        pos($code) = $i;
    }
}
exit $refused;
' "${files[@]}"
