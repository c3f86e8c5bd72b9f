#!/bin/sh
# Runs a test program in a network namespace of its own with only its loopback interface up, so
# that it can serve the robot's fixed TCP ports (4000, 4001, 4002) while other tests run beside it
# and nothing is reachable from outside. Usage: netns.sh program [arguments...]
exec unshare --net sh -c 'ip link set lo up && exec "$@"' netns "$@"
