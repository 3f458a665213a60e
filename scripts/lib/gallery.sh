# The gallery scripts/shots writes and the desktop tests look at (journeys/README.md): every screen
# of the game pictured by the desktop host without a display, each with what the screen checks
# found on it. Needs common.sh and plan.sh.
# shellcheck shell=bash

# tova_gallery BUILD OUT: plays the launch, then default.plan (a new player's guide, then the same
# player returning), every other plan in name order and every script no plan plays (each against a
# development server of its own, on devices of its own), and writes OUT/<Screen>.png of each
# screen the first time it settles on top looking like no other screen's picture, with
# OUT/<Screen>.checks (the findings of every time a
# screen of that class settled); then the layout alone of each screen no journey reached. Fills
# `tova_gallery_shots` with the screens in the order they were first pictured and
# `tova_gallery_failed` with what failed; returns non-zero when anything did.
tova_gallery() {
    local build="$1" journey name plan script layout
    tova_gallery_shots=()
    tova_gallery_failed=()
    declare -A tova_gallery_pictured=()
    # Named apart from the plan runner's own variables, which the shooting run sees.
    tova_gallery_work="$(mktemp -d "${TMPDIR:-/tmp}/tova-gallery.XXXXXX")"
    tova_gallery_run=0
    tova_gallery_out="$2"
    tova_gallery_desktop="$build/hosts/desktop/tova-desktop"

    # One run of the desktop host writing its screens' pictures and findings; the first picture of
    # each screen joins the gallery, every run's findings join its screen's.
    tova_gallery_shoot() {
        tova_gallery_run=$((tova_gallery_run + 1))
        local status=0 shot found name
        SDL_AUDIODRIVER=dummy "$tova_gallery_desktop" --quiet --screenshot "$tova_gallery_work/run-$tova_gallery_run" "$@" || status=$?
        for found in "$tova_gallery_work/run-$tova_gallery_run"/*.checks; do
            [ -e "$found" ] || continue
            cat "$found" >>"$tova_gallery_work/$(basename "$found")"
        done
        # In the order the run took them (shots.list).
        [ -e "$tova_gallery_work/run-$tova_gallery_run/shots.list" ] || return "$status"
        while IFS= read -r name; do
            shot="$tova_gallery_work/run-$tova_gallery_run/$name.png"
            [ -e "$shot" ] && [ -z "${tova_gallery_pictured[$name]:-}" ] || continue
            # One exactly like a picture of another screen waits for a later run.
            tova_gallery_same "$shot" && continue
            tova_gallery_pictured[$name]=1
            tova_gallery_shots+=("$name")
            cp "$shot" "$tova_gallery_out/"
        done <"$tova_gallery_work/run-$tova_gallery_run/shots.list"
        return "$status"
    }
    tova_gallery_same() {
        local other
        for other in "${tova_gallery_shots[@]}"; do
            cmp -s "$1" "$tova_gallery_out/$other.png" && return 0
        done
        return 1
    }
    tova_gallery_plan() {
        local name="$1" plan="$2" status=0
        echo
        echo "== $name"
        mkdir -p "$tova_gallery_work/$name"
        tova_start_devserver "$build" "$tova_gallery_work/$name" --hash-rounds 1000 ||
            { tova_gallery_failed+=("$name"); return; }
        tova_play_plan "$plan" "$build" "$tova_gallery_work/$name" "shots-$name" tova_gallery_shoot || status=$?
        tova_stop_devserver
        [ "$status" -eq 0 ] || { tova_gallery_failed+=("$name"); echo "== FAILED: $name"; }
    }

    echo "== the launch"
    mkdir -p "$tova_gallery_work/launch"
    if tova_start_devserver "$build" "$tova_gallery_work/launch" --hash-rounds 1000; then
        TOVA_ACCOUNT_URL="http://127.0.0.1:$TOVA_ACCOUNT_PORT" \
            TOVA_WRITABLE_PATH="$tova_gallery_work/launch/writable/" tova_gallery_shoot --frames 240 ||
            { tova_gallery_failed+=(launch); echo "== FAILED: the launch"; }
        tova_stop_devserver
    else
        tova_gallery_failed+=(launch)
    fi

    declare -A planned=()
    for plan in "$TOVA_ROOT/journeys/default.plan" "$TOVA_ROOT"/journeys/*.plan; do
        [ -e "$plan" ] || continue
        name="$(basename "$plan" .plan)"
        [ -z "${planned[plan:$name]:-}" ] || continue
        planned[plan:$name]=1
        while read -r script; do planned[$script]=1; done < <(tova_plan_scripts "$plan")
        tova_gallery_plan "$name" "$plan"
    done
    for journey in "$TOVA_ROOT"/journeys/*.txt; do
        name="$(basename "$journey" .txt)"
        [ -z "${planned[$name]:-}" ] || continue
        tova_plan_for "$name" "$tova_gallery_work/$name.plan" || { tova_gallery_failed+=("$name"); continue; }
        tova_gallery_plan "$name" "$tova_gallery_work/$name.plan"
    done

    # The screens no journey reaches, as their layout alone (the texts a screen fills in empty).
    while read -r name layout; do
        [ -n "$name" ] && [ -z "${tova_gallery_pictured[$name]:-}" ] || continue
        tova_gallery_run=$((tova_gallery_run + 1))
        SDL_AUDIODRIVER=dummy "$tova_gallery_desktop" --quiet --layout "$layout" --shot-name "$name" --screenshot "$tova_gallery_work/run-$tova_gallery_run" ||
            { tova_gallery_failed+=("$name ($layout)"); echo "== FAILED: $name ($layout)"; continue; }
        for shot in "$tova_gallery_work/run-$tova_gallery_run"/*.png; do
            [ -e "$shot" ] || continue
            cp "$shot" "$tova_gallery_out/$name.png"
            [ -e "${shot%.png}.checks" ] && cat "${shot%.png}.checks" >>"$tova_gallery_work/$name.checks"
            tova_gallery_pictured[$name]=1
            tova_gallery_shots+=("$name")
            echo "== $name: its layout $layout"
            break
        done
    done < <("$tova_gallery_desktop" --list-screens)

    # Each screen's findings once, in order.
    for name in "${tova_gallery_shots[@]}"; do
        if [ -e "$tova_gallery_work/$name.checks" ]; then
            sort -u "$tova_gallery_work/$name.checks" >"$tova_gallery_out/$name.checks"
        else
            : >"$tova_gallery_out/$name.checks"
        fi
    done
    rm -rf "$tova_gallery_work"
    [ ${#tova_gallery_failed[@]} -eq 0 ] && [ ${#tova_gallery_shots[@]} -gt 0 ]
}
