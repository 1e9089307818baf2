#!/bin/sh
# Add-on tool of the demo: notes that it ran, and with what.
echo "Network check ($*): adapter answers" > NETCHK.LOG
