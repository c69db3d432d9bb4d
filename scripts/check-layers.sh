#!/usr/bin/env bash
# Refuses what breaks the README's layer list in src/ (tests/ may include anything):
#   - an include that points up the list below;
#   - a view (components/) that takes the provider container: an include of providers/, or a name
#     ProviderContainer or Ref& / Ref*;
#   - a view (components/) that includes services/: recording, picking files and the like reach a view through
#     its holder or the page, which hand it the outcome;
#   - a network client named outside api/, platform/ and main/ (NetworkClient..., HttpClient...,
#     networkClientProvider): repositories in api/ are its only callers, main/ only hands it to them;
#   - a screen holder under pages/: a class deriving from a state-holder base, or any class defined in a
#     *_state.h, *_view_model.h or *_controller.h there. Holders live in viewmodels/;
#   - a page (pages/) that names a repository or a repository provider: a name holding Repository or
#     repositoryProvider (SearchRepository, ShareRepositoryProvider, feedRepositoryProvider), or an include of
#     a *_repository*.h. The route's factory builds the screen's holder, which reads the repositories, and the
#     page takes the holder;
#   - a label or tooltip that would render text that looks like markup (Qt guesses rich text from a leading tag,
#     so a bio or a name could restyle the screen or read a local file): a bare QLabel built or derived from
#     (NuvoLabel is the kit's plain one), a text format other than plain set by hand (nuvoUseOwnMarkup names
#     each label of the client's own markup), a tooltip that is neither a literal, a k-constant nor
#     nuvoPlainToolTip(...). Only components/common/nuvo_label.* may name them.
# Each refusal is printed as "path:line: reason". Exits 1 when anything is refused, 0 otherwise.
# Plain bash, find, sort and awk (mawk or gawk): it runs on a fresh Debian machine before anything is built.
set -euo pipefail

# The layers, top to bottom: a folder of src/ includes its own row and the rows below it, never a row above.
# models/ shares api/'s row in the README but sits below it here: records never include repositories.
layers='
main app
pages routes
components
viewmodels
stores services managers
api
models
platform
providers async utils constants config resources
'

# The bases a state holder derives from; under pages/ a class deriving from one of them is refused.
holder_bases='StateHolderBase StateHolder AsyncStateHolder ScreenStateHolder
SessionIsolatedNotifierBase SessionIsolatedAsyncNotifier AutoDisposeSessionIsolatedAsyncNotifier'

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -t files < <(find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) | LC_ALL=C sort)
[ ${#files[@]} -gt 0 ] || { echo "check-layers: no sources under $root/src" >&2; exit 2; }

exec awk -v layers="$layers" -v bases="$holder_bases" -v nfiles="${#files[@]}" '
BEGIN {
    rows = split(layers, line, "\n")
    row = 0
    for (i = 1; i <= rows; i++) {
        if (split(line[i], folder, " ") == 0) continue
        row++
        for (j in folder) rank[folder[j]] = row
    }
    nb = split(bases, base, " ")
    constant = "([A-Za-z_][A-Za-z0-9_]*::)*k[A-Z][A-Za-z0-9_]*"
    literal = "(QStringLiteral\\(\"\"\\)|QString\\(\\)|" constant ")"
    tooltip_ok = "setToolTip\\([ \t]*(nuvoPlainToolTip\\(|" literal "[ \t]*\\))"
    show_ok = "QToolTip::showText\\([^,]*,[ \t]*(nuvoPlainToolTip\\(|" literal "[ \t]*,)"
    refused = 0
}

function refuse(kind, reason) {
    print FILENAME ":" FNR ": " reason
    refused++
    count[kind]++
    if (!(FILENAME in bad)) { bad[FILENAME] = 1; badfiles++ }
}

# The code of a line without its string literals and comments, so that a comment naming a class is no use.
function code(s,    out) {
    gsub(/\\./, "", s)
    gsub(/"[^"]*"/, "\"\"", s)
    gsub(/\047[^\047]\047/, "\047\047", s)
    out = ""
    while (s != "") {
        if (incomment) {
            if (!match(s, /\*\//)) return out
            s = substr(s, RSTART + 2); incomment = 0
        } else if (match(s, /\/[*\/]/)) {
            out = out substr(s, 1, RSTART - 1)
            if (substr(s, RSTART + 1, 1) == "/") return out
            s = substr(s, RSTART + 2); incomment = 1
        } else return out s
    }
    return out
}

FNR == 1 {
    incomment = 0
    n = split(FILENAME, field, "/")
    layer = field[2]
    base_name = field[n]
    holder_file = (layer == "pages" && base_name ~ /_(state|view_model|controller)\.h$/)
    plain_kit = (FILENAME ~ /^src\/components\/common\/nuvo_label\.(h|cpp)$/)
    if (!(layer in rank))
        refuse("a", "src/" layer "/ is in no row of the layer list (scripts/check-layers.sh)")
}

/^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    nt = split(target, tpart, "/")
    if (tpart[1] in rank) {
        if ((layer in rank) && rank[tpart[1]] < rank[layer])
            refuse("a", "includes " target ": " tpart[1] "/ is above " layer "/ in the layer list")
    } else if (index(target, "/"))
        refuse("a", "includes " target ", which is not under a folder of the layer list")
    if (layer == "components" && tpart[1] == "providers")
        refuse("b", "a view includes " target ": views take content and emit intents, not the provider container")
    if (layer == "components" && tpart[1] == "services")
        refuse("f", "a view includes " target ": its holder or page uses the service and hands the view the outcome")
    if (layer == "pages" && tpart[nt] ~ /_repository(_[a-z0-9_]*)?\.h$/)
        refuse("g", "a page includes " target ": the holder of the screen reads the repository, the page takes the holder")
    next
}

{
    c = code($0)
    if (c == "") next
    if (layer == "components" && (c ~ /(^|[^A-Za-z0-9_])ProviderContainer([^A-Za-z0-9_]|$)/ \
                                  || c ~ /(^|[^A-Za-z0-9_])Ref[ \t]*[&*]/))
        refuse("b", "a view takes the provider container: pass it content and connect to its intents")
    if (layer != "api" && layer != "platform" && layer != "main" \
        && c ~ /(^|[^A-Za-z0-9_])(NetworkClient|HttpClient|networkClientProvider)/)
        refuse("c", "names the network client outside api/: go through a repository of api/")
    if (layer == "pages" && c ~ /[A-Za-z0-9_]*(Repository|repositoryProvider)/)
        refuse("g", "a page names a repository: the factory of the route builds the holder of the screen, which reads it")
    if (layer == "pages" && c ~ /(^|[ \t>])(class|struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*:/) {
        for (i = 1; i <= nb; i++)
            if (c ~ (":.*[^A-Za-z0-9_]" base[i] "([^A-Za-z0-9_]|$)")) {
                refuse("d", "a screen holder (derives from " base[i] ") under pages/: holders live in viewmodels/")
                next
            }
    }
    if (!plain_kit) {
        if (c ~ /(^|[^A-Za-z0-9_])(new[ \t]+|make_(unique|shared)<)QLabel([^A-Za-z0-9_]|$)/ \
            || c ~ /(^|[^A-Za-z0-9_:])QLabel[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({;]/)
            refuse("e", "builds a bare QLabel, which renders text that looks like markup: build a NuvoLabel")
        if (c ~ /(public|protected|private)[ \t]+QLabel([^A-Za-z0-9_]|$)/)
            refuse("e", "derives from QLabel, which renders text that looks like markup: derive from NuvoLabel")
        if (c ~ /Qt::(RichText|AutoText|MarkdownText)/)
            refuse("e", "sets a label to markup by hand: nuvoUseOwnMarkup names each label of markup the client builds")
        if (c ~ /setToolTip\(/ && c !~ tooltip_ok)
            refuse("e", "a tooltip of outside text renders what looks like markup: pass it through nuvoPlainToolTip")
        if (c ~ /QToolTip::showText\(/ && c !~ show_ok)
            refuse("e", "a tooltip of outside text renders what looks like markup: pass it through nuvoPlainToolTip")
    }
    if (holder_file && c ~ /^(template[ \t]*<.*>[ \t]*)?class[ \t]+[A-Za-z_][A-Za-z0-9_]*([ \t]+final)?[ \t]*(:|\{|$)/)
        refuse("d", "a screen holder class in " base_name " under pages/: holders live in viewmodels/")
}

END {
    if (refused == 0) {
        printf "check-layers: %d files of src/ keep to the layer list\n", nfiles
        exit 0
    }
    printf "check-layers: %d refused in %d of %d files (%d includes against the layer list, %d views taking the container, " \
           "%d network client names outside api/, %d screen holders under pages/, %d labels or tooltips that may render markup, " \
           "%d services included by views, %d repositories named by pages)\n", \
           refused, badfiles, nfiles, count["a"], count["b"], count["c"], count["d"], count["e"], count["f"], count["g"]
    exit 1
}
' "${files[@]}"
