#!/bin/sh
echo "Modem tester" > MODEMS.LOG
