#!/usr/bin/env bash
# Keeps the SHA-256 digests of the shipped legal documents in their manifests.
#
#   bash scripts/legal-digests.sh           write the digest of every document into its manifest
#   bash scripts/legal-digests.sh --check   change nothing; fail when a digest is stale, a document is missing
#                                           or not listed in assets/legal/legal.qrc (ctest runs this)
#
# Run it after editing any HTML document under assets/legal/: the client refuses to show or accept documents
# whose bytes differ from the digest of the release.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="write"
case "${1:-}" in
  "") ;;
  --check) mode="check" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

exec python3 - "$root" "$mode" <<'PY'
import hashlib
import json
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

root = pathlib.Path(sys.argv[1])
mode = sys.argv[2]
manifests = [
    root / "assets/legal/releases/prod.json",
    root / "assets/legal/membership/manifest.json",
]
qrc = root / "assets/legal/legal.qrc"

bundled = set()
for resource in ElementTree.parse(qrc).getroot().iter("qresource"):
    prefix = resource.get("prefix", "/").strip("/")
    for entry in resource.iter("file"):
        bundled.add(f"{prefix}/{entry.text.strip()}" if prefix else entry.text.strip())

problems = []
for manifest in manifests:
    if not manifest.exists():
        continue
    relative = manifest.relative_to(root).as_posix()
    if relative not in bundled:
        problems.append(f"{relative}: not listed in {qrc.relative_to(root)}")
    text = manifest.read_text(encoding="utf-8")
    data = json.loads(text)
    for document in data.get("documents", []):
        asset = document.get("asset", "")
        path = root / asset
        if not path.is_file():
            problems.append(f"{relative}: {asset} does not exist")
            continue
        if asset not in bundled:
            problems.append(f"{relative}: {asset} not listed in {qrc.relative_to(root)}")
        digest = hashlib.sha256(path.read_bytes()).hexdigest()
        if document.get("sha256") != digest:
            if mode == "check":
                problems.append(f"{relative}: stale sha256 of {asset} (run scripts/legal-digests.sh)")
            document["sha256"] = digest
    if mode == "write":
        updated = json.dumps(data, ensure_ascii=False, indent=2) + "\n"
        if updated != text:
            manifest.write_text(updated, encoding="utf-8")
            print(f"updated {relative}")

for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
