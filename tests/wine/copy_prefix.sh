# Copies a booted Wine prefix: sourced, not run.
#   copy_prefix TEMPLATE COPY [HOME]
# Nearly all of a prefix's bytes are the system folder's program files, which
# Wine only ever reads: the copy links those to the template's instead of
# writing them again, which takes many seconds per copy. Everything else (the
# registry, the settings files, the user folders) is the copy's own. A program
# file of the copy is replaced by removing it first, never written into.
# With HOME, the user folders that Wine linked to the home it was booted with
# (Desktop, Documents and the like) are linked to HOME instead, so that copies
# used side by side do not share a desktop.
copy_prefix() {
  local template=$1 copy=$2 home=${3:-} link
  mkdir -p "$copy"
  copy=$(cd "$copy" && pwd)
  tar -C "$template" --exclude='*.dll' --exclude='*.exe' -cf - . | tar -C "$copy" -xf -
  (cd "$template" && find . -type f \( -name '*.dll' -o -name '*.exe' \) -print0 |
    xargs -0 cp -l --parents -t "$copy")
  if [ -n "$home" ]; then
    while IFS= read -r -d '' link; do
      ln -sfn "$home" "$link"
    done < <(find "$copy/drive_c/users" -type l -lname '/*' -print0)
  fi
}
