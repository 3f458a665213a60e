# The plan runner scripts/play, scripts/desktop and scripts/shots share (journeys/README.md):
# a plan is a list of runs of a host program against one development server, one per line.
#   play PLAYER SCRIPT [KEY=VALUE...]   one run of the host on PLAYER's device (a writable folder
#                                       and a channel account of its own, kept between its runs);
#                                       the values are kept for PLAYER's later runs, ${P.KEY} is
#                                       what player P was given
#   admin COMMAND PLAYER [ARG...]       tova-devserver admin COMMAND <PLAYER's NICK> ARG...
#                                       against the running server's database
# shellcheck shell=bash

# tova_plan_for NAME FILE: writes the plan `--script NAME` plays into FILE: journeys/NAME.plan, or
# one run of journeys/NAME.txt when there is no plan of that name. Fails, saying why, on a name
# that is no journey.
tova_plan_for() {
    local name="$1" file="$2"
    if [[ ! "$name" =~ ^[A-Za-z0-9_-]+$ ]]; then
        echo "\"$name\" is not a journey name" >&2
        return 2
    fi
    if [ -f "$TOVA_ROOT/journeys/$name.plan" ]; then
        cp "$TOVA_ROOT/journeys/$name.plan" "$file"
    elif [ -f "$TOVA_ROOT/journeys/$name.txt" ]; then
        echo "play A $name" >"$file"
    else
        echo "no journeys/$name.plan or journeys/$name.txt" >&2
        return 2
    fi
}

# tova_plan_scripts PLAN: the scripts PLAN plays, one a line: those its play lines name and those
# they include, through any depth.
tova_plan_scripts() {
    local verb who script rest
    local -A seen=()
    local -a todo=()
    while read -r verb who script rest; do
        [ "$verb" = play ] && [ -n "$script" ] && todo+=("$script")
    done <"$1"
    while [ ${#todo[@]} -gt 0 ]; do
        script="${todo[0]}"
        todo=("${todo[@]:1}")
        [ -z "${seen[$script]:-}" ] || continue
        seen[$script]=1
        echo "$script"
        [ -f "$TOVA_ROOT/journeys/$script.txt" ] || continue
        while read -r verb who rest; do
            [ "$verb" = include ] && [ -n "$who" ] && todo+=("$who")
        done <"$TOVA_ROOT/journeys/$script.txt"
    done
    return 0
}

# tova_play_plan PLAN BUILD WORK TOKEN HOST [ARG...]: plays PLAN against the development server
# tova_start_devserver started for BUILD with WORK as its folder. Each run is
#   HOST ARG... --script SCRIPT --channel-token TOKEN-PLAYER [--set KEY=VALUE]...
# with TOVA_ACCOUNT_URL naming the server and TOVA_WRITABLE_PATH the player's folder under WORK;
# HOST may be a shell function, which sees tova_plan_last=1 on the plan's last run. Stops at the
# first run that fails and returns its status; 2 for a line that is not a plan's.
# TOVA_PLAN_DB names the server's database when it is not WORK/dev.sqlite, and TOVA_PLAN_SUFFIX,
# when set, goes after every player's NICK (the game's default one too), so that plans played side
# by side against one server name their characters apart.
tova_play_plan() {
    local plan="$1" build="$2" work="$3" token="$4"
    shift 4
    # What each player was given (KEY=VALUE), by "PLAYER.KEY"; a player's NICK is the game's
    # default until given.
    local -A given=()
    local line number=0 last=0 status=0 verb who script pair key
    local -a words sets
    # The number of the last play line, so that a host can tell its last run.
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        [[ "$line" =~ ^[[:space:]]*play[[:space:]] ]] && last=$number
    done <"$plan"

    number=0
    while IFS= read -r -u 3 line || [ -n "$line" ]; do
        number=$((number + 1))
        [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
        # ${P.KEY}: what player P was given.
        while [[ "$line" =~ \$\{([A-Za-z0-9_]+\.[A-Za-z0-9_]+)\} ]]; do
            key="${BASH_REMATCH[1]}"
            if [ -z "${given[$key]+set}" ]; then
                echo "plan line $number: nothing given for \${$key}" >&2
                status=2
                break 2
            fi
            line="${line//\$\{$key\}/${given[$key]}}"
        done
        read -r -a words <<<"$line"
        verb="${words[0]}"
        if [ "$verb" = play ] && [ ${#words[@]} -ge 3 ]; then
            who="${words[1]}"; script="${words[2]}"
            if [[ ! "$who" =~ ^[A-Za-z0-9_]+$ ]]; then
                echo "plan line $number: \"$who\" is not a player name" >&2
                status=2
                break
            fi
            if [ -n "${TOVA_PLAN_SUFFIX:-}" ] && [ -z "${given[$who.NICK]+set}" ]; then
                given["$who.NICK"]="旅行者$TOVA_PLAN_SUFFIX"
            fi
            for pair in "${words[@]:3}"; do
                if [[ "$pair" != ?*=* ]]; then
                    echo "plan line $number: \"$pair\" is not KEY=VALUE" >&2
                    status=2
                    break 2
                fi
                given["$who.${pair%%=*}"]="${pair#*=}"
                [ "${pair%%=*}" != NICK ] || given["$who.NICK"]+="${TOVA_PLAN_SUFFIX:-}"
            done
            sets=()
            for key in "${!given[@]}"; do
                [ "${key%%.*}" = "$who" ] && sets+=(--set "${key#*.}=${given[$key]}")
            done
            echo
            echo "== player $who plays journeys/$script.txt"
            mkdir -p "$work/$who"
            tova_plan_last=$((number == last)) \
                TOVA_ACCOUNT_URL="http://127.0.0.1:$TOVA_ACCOUNT_PORT" \
                TOVA_WRITABLE_PATH="$work/$who/writable/" \
                "$@" --script "$script" --channel-token "$token-$who" ${sets[@]+"${sets[@]}"} ||
                { status=$?; break; }
        elif [ "$verb" = admin ] && [ ${#words[@]} -ge 3 ]; then
            echo
            echo "== admin ${words[1]} for player ${words[2]}${words[3]:+: ${words[*]:3}}"
            "$build/server/tova-devserver" admin --db "${TOVA_PLAN_DB:-$work/dev.sqlite}" \
                --content "$TOVA_ROOT/content" "${words[1]}" "${given[${words[2]}.NICK]:-旅行者}" \
                "${words[@]:3}" || { status=$?; break; }
        else
            echo "plan line $number: \"$line\" is neither \"play PLAYER SCRIPT\" nor \"admin COMMAND PLAYER\"" >&2
            status=2
            break
        fi
    done 3<"$plan"
    return "$status"
}
