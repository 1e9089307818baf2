#!/bin/sh
# Add-on tool of the demo: notes when it ran and with what.
echo "Network check ($*) at $(date +%H:%M:%S): adapter answers" > NETCHK.LOG
